'use strict';
// getMyMatches is the most frequent call and most of its reply is the matches' questions,
// which never change. Through Parse's function router every reply is copied (Parse._encode)
// and serialised again whole; here the questions go in as the text made when they were first
// read. Keys, session and errors pass through Parse's own middleware, in Parse's order, so
// every answer, refusal and error is the one the router gives. A request in any other form
// (no session header, master key, query string, not JSON) is left to the router.
const express = require('express');
const parseMiddleware = require('parse-server/lib/middlewares');
const v = require('../cloud/validate');
const { shielded } = require('../cloud/shield');
const { myMatchesReply, MAX_LISTED } = require('../cloud/matches');

function plainCall(req) {
  return req.get('X-Parse-Application-Id') && req.get('X-Parse-Session-Token') && !req.get('X-Parse-Master-Key')
    && !req.get('X-Parse-Maintenance-Key') && !req.get('Authorization') && !req.url.includes('?') && req.is('application/json');
}

function matchListRoute(ctx, { appId, maxUploadSize = '20mb' }) {
  const { Parse } = ctx;
  const list = shielded(ctx, 'getMyMatches', async (req) => {
    const me = v.signedIn(Parse, { user: req.auth && !req.auth.isMaster ? req.auth.user : null }, 'see your matches');
    const body = req.body && typeof req.body === 'object' && !Array.isArray(req.body) ? req.body : {};
    const n = v.count(Parse, body.numberOfRecords, 'number of records', 10, 1, MAX_LISTED);
    return myMatchesReply(ctx, me, n);
  });
  const answer = (req, res, next) => {
    list(req).then((text) => {
      res.status(200).set('Content-Type', 'application/json; charset=utf-8').end(text);
    }, next);
  };
  const router = express.Router();
  router.post('/functions/getMyMatches',
    (req, res, next) => next(plainCall(req) ? undefined : 'router'),
    parseMiddleware.allowCrossDomain(appId),
    parseMiddleware.handleParseAuth(appId),
    express.json({ limit: maxUploadSize }),
    parseMiddleware.allowMethodOverride,
    parseMiddleware.handleParseHeaders,
    parseMiddleware.enforceRouteAllowList,
    parseMiddleware.handleParseSession,
    (req, res, next) => next(req.method === 'POST' ? undefined : 'router'),
    answer,
    parseMiddleware.handleParseErrors);
  return router;
}

module.exports = { matchListRoute };
