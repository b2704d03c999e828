'use strict';
// A Cloud function answered beside Parse's function router, for the hot calls whose replies
// the router would copy (Parse._encode) and serialise again whole. Keys, session and errors
// pass through Parse's own middleware, in Parse's order, so every answer, refusal and error is
// the one the router gives. A request in any other form (no session header, master key, query
// string, not JSON) is left to the router, where the function is defined as well. The reads
// may take lib/playerAuth.js's lean checks instead of the middleware (userIdOnly).
const express = require('express');
const parseMiddleware = require('parse-server/lib/middlewares');
const { shielded } = require('../cloud/shield');
const { playerAuth } = require('./playerAuth');
const { selectsProtected } = require('./queryGuard');

// A signed-in player's call: a session, no master or maintenance key, no Basic auth.
function plainHeaders(req) {
  return req.get('X-Parse-Application-Id') && req.get('X-Parse-Session-Token') && !req.get('X-Parse-Master-Key')
    && !req.get('X-Parse-Maintenance-Key') && !req.get('Authorization');
}

function plainCall(req) {
  return plainHeaders(req) && !req.url.includes('?') && req.is('application/json');
}

// Parse's middleware in the router's order, then `serve`, then Parse's error answers.
function throughParse(appId, maxUploadSize, method, serve) {
  return [
    parseMiddleware.allowCrossDomain(appId),
    parseMiddleware.handleParseAuth(appId),
    express.json({ limit: maxUploadSize }),
    parseMiddleware.allowMethodOverride,
    parseMiddleware.handleParseHeaders,
    parseMiddleware.enforceRouteAllowList,
    parseMiddleware.handleParseSession,
    (req, res, next) => next(req.method === method ? undefined : 'router'),
    serve,
    parseMiddleware.handleParseErrors,
  ];
}

// The same route for a plain player whose session Parse has cached: the checks of
// lib/playerAuth.js instead of Parse's middleware; any other request goes on to the next route
// of the same path (throughParse).
function throughPlayerAuth(appId, maxUploadSize, method, serve, userFields = []) {
  const lean = playerAuth(appId, userFields);
  return [
    express.json({ limit: maxUploadSize }),
    // These routes come before the query guard: what it refuses goes on to it.
    (req, res, next) => next(selectsProtected(req.body) ? 'router' : undefined),
    (req, res, next) => { lean(req, res).then((ok) => next(ok ? undefined : 'route'), next); },
    (req, res, next) => next(req.method === method ? undefined : 'router'),
    serve,
    parseMiddleware.handleParseErrors,
  ];
}

const sendJson = (res, text) => res.status(200).set('Content-Type', 'application/json; charset=utf-8').end(text);

// The request as a Cloud function sees it: the signed-in user (never the master key) and the
// body's parameters.
function functionRequest(req) {
  const body = req.body && typeof req.body === 'object' && !Array.isArray(req.body) ? req.body : {};
  return { user: req.auth && !req.auth.isMaster ? req.auth.user : null, params: body };
}

// answer(request) resolves to the reply's JSON text, {"result": ...}. With userIdOnly (the
// answer reads nothing of the user but its id) or userFields (and only these of the user's
// record, through get()) a plain player's call takes the lean checks.
// The router's `hot` lists its [method, path] for lib/hotRoutes.js.
function functionRoute(ctx, name, answer, { appId, maxUploadSize = '20mb', userIdOnly = false, userFields = null }) {
  const run = shielded(ctx, name, answer);
  const reply = (req, res, next) => {
    run(functionRequest(req)).then((text) => sendJson(res, text), next);
  };
  const path = `/functions/${name}`;
  const plain = (req, res, next) => next(plainCall(req) ? undefined : 'router');
  const router = express.Router();
  if (userIdOnly || userFields) router.post(path, plain, ...throughPlayerAuth(appId, maxUploadSize, 'POST', reply, userFields || []));
  router.post(path, plain, ...throughParse(appId, maxUploadSize, 'POST', reply));
  router.hot = [['POST', path]];
  return router;
}

module.exports = { functionRoute, throughParse, throughPlayerAuth, plainHeaders, sendJson };
