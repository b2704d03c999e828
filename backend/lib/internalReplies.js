'use strict';
// The REST interface's own failures (a database that does not answer behind a class query or a
// log-in) come back from Parse under code 1 or 100 with what broke inside. Such a reply is sent
// with the game's readable error instead, and the detail goes to the server's log, as the Cloud
// functions' shield does for theirs.
const { UNFORESEEN } = require('../cloud/shield');

const INTERNAL_CODES = new Set([1, 100]);  // INTERNAL_SERVER_ERROR, CONNECTION_FAILED

function hideInternalReplies(log) {
  return (req, res, next) => {
    const json = res.json.bind(res);
    res.json = (body) => {
      if (body && typeof body === 'object' && INTERNAL_CODES.has(body.code) && body.error !== UNFORESEEN) {
        log.warn(`${req.method} ${req.path} failed: ${body.error}`);
        return json({ code: body.code, error: UNFORESEEN });
      }
      return json(body);
    };
    next();
  };
}

module.exports = { hideInternalReplies };
