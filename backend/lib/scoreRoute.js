'use strict';
// setMyScore answers with the whole match, questions included: beside the router its reply is
// made as text by PostgreSQL and the question cache (cloud/matches.js, setMyScoreReply). Of the
// user it reads the multiplier only (the score's ceiling), so a cached session takes the lean
// checks, as the reads do.
const { functionRoute } = require('./functionRoute');
const { setMyScoreReply } = require('../cloud/matches');

function scoreRoute(ctx, opts) {
  return functionRoute(ctx, 'setMyScore', (request) => setMyScoreReply(ctx, request), { ...opts, userFields: ['multiplier'] });
}

module.exports = { scoreRoute };
