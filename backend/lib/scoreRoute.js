'use strict';
// setMyScore answers with the whole match, questions included: beside the router its reply is
// made as text by PostgreSQL and the question cache (cloud/matches.js, setMyScoreReply).
const { functionRoute } = require('./functionRoute');
const { setMyScoreReply } = require('../cloud/matches');

function scoreRoute(ctx, opts) {
  return functionRoute(ctx, 'setMyScore', (request) => setMyScoreReply(ctx, request), opts);
}

module.exports = { scoreRoute };
