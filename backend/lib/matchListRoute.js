'use strict';
// getMyMatches is the most frequent call and most of its reply is the matches' questions,
// which never change: beside the router they go in as the text made when they were first read.
const { functionRoute } = require('./functionRoute');
const { myMatchesReply } = require('../cloud/matches');

function matchListRoute(ctx, opts) {
  return functionRoute(ctx, 'getMyMatches', (request) => myMatchesReply(ctx, request), opts);
}

module.exports = { matchListRoute };
