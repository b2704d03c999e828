'use strict';
// A failure the rules did not foresee (a database error, a bug) never shows its raw text to a
// player: it is logged with its detail and answered with one readable game error under code 1
// (the server failed; the same call may be sent again). Refusals of the rules (code 141,
// written for the player, final) pass unchanged.
const UNFORESEEN = 'The server could not finish this just now. Please try again.';

function shielded(ctx, name, handler) {
  const { Parse } = ctx;
  return async (request) => {
    try {
      return await handler(request);
    } catch (e) {
      if (e instanceof Parse.Error && e.code === Parse.Error.SCRIPT_FAILED) throw e;
      ctx.log.warn(`function ${name} failed: ${(e && (e.stack || e.message)) || e}`);
      throw new Parse.Error(Parse.Error.INTERNAL_SERVER_ERROR, UNFORESEEN);
    }
  };
}

// Every function defined after this call is shielded.
function shieldFunctions(ctx) {
  const cloud = ctx.Parse.Cloud;
  const define = cloud.define.bind(cloud);
  cloud.define = (name, handler, validator) => define(name, shielded(ctx, name, handler), validator);
}

module.exports = { shieldFunctions, shielded, UNFORESEEN };
