'use strict';
// getMyMatches is the most frequent call and most of its reply is the matches' questions,
// which never change: beside the router they go in as the text made when they were first read.
const v = require('../cloud/validate');
const { functionRoute } = require('./functionRoute');
const { myMatchesReply, MAX_LISTED } = require('../cloud/matches');

function matchListRoute(ctx, opts) {
  const { Parse } = ctx;
  return functionRoute(ctx, 'getMyMatches', async (request) => {
    const me = v.signedIn(Parse, request, 'see your matches');
    const n = v.count(Parse, request.params.numberOfRecords, 'number of records', 10, 1, MAX_LISTED);
    return myMatchesReply(ctx, me, n);
  }, opts);
}

module.exports = { matchListRoute };
