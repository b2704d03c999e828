'use strict';
// What a player may read when a server function fails. The game's own refusals (Parse errors
// with a code of their own) pass as they are; anything else (a database that does not answer,
// a bug) would show the server's internals, such as "connect ECONNREFUSED 127.0.0.1:5432": the
// detail goes to the server's log and the player gets a game error.
const UNAVAILABLE = 'The game server cannot answer right now. Please try again in a moment.';

// Codes under which Parse passes on what broke inside (a driver's message, a failed request).
function isInternalCode(Parse, code) {
  return code === Parse.Error.INTERNAL_SERVER_ERROR || code === Parse.Error.CONNECTION_FAILED;
}

function isGameError(Parse, e) {
  return e instanceof Parse.Error && !isInternalCode(Parse, e.code);
}

// Wraps Parse.Cloud.define so every function defined after it answers failures this way.
function guardCloudErrors(Parse, log) {
  const define = Parse.Cloud.define.bind(Parse.Cloud);
  Parse.Cloud.define = (name, handler, ...rest) =>
    define(name, async (request) => {
      try {
        return await handler(request);
      } catch (e) {
        if (isGameError(Parse, e)) throw e;
        log.warn(`function ${name} failed: ${(e && e.stack) || e}`);
        throw new Parse.Error(Parse.Error.INTERNAL_SERVER_ERROR, UNAVAILABLE);
      }
    }, ...rest);
}

// Express middleware for the REST interface: a reply that carries an internal failure is sent
// with the game error instead, and the detail is logged.
function hideInternalReplies(Parse, log) {
  return (req, res, next) => {
    const json = res.json.bind(res);
    res.json = (body) => {
      if (body && typeof body === 'object' && isInternalCode(Parse, body.code) && body.error !== UNAVAILABLE) {
        log.warn(`${req.method} ${req.path} failed: ${body.error}`);
        return json({ code: body.code, error: UNAVAILABLE });
      }
      return json(body);
    };
    next();
  };
}

module.exports = { guardCloudErrors, hideInternalReplies, UNAVAILABLE };
