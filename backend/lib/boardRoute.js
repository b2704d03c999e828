'use strict';
// The rankings' reads beside Parse's routers: a board page (GET users or classes/CountryRank in
// score order, as the app asks for it) and getMyRank. Through the class router a page cost three
// trivial functions of Node time (the query's checks and planning, row parsing, the deep copies,
// stringify, ETag); here one prepared statement makes the reply's JSON text (lib/boardSql.js).
// Keys, session and errors pass through Parse's own middleware, in Parse's order, and rows and
// fields are filtered as the router filters them for that session. A query of any other shape,
// or a class whose schema, permissions or triggers this does not reproduce, goes to the router.
const express = require('express');
const { Pool } = require('pg');
const triggers = require('parse-server/lib/triggers');
const SchemaCache = require('parse-server/lib/Adapters/Cache/SchemaCache').default;
const { functionRoute, throughParse, throughPlayerAuth, plainHeaders, sendJson } = require('./functionRoute');
const { agentFilter, myRank } = require('../cloud/rankings');
const { boardStatement } = require('./boardSql');

const BOARDS = { '/users': '_User', '/classes/CountryRank': 'CountryRank' };
const AGENT_WHERE = '{"isAgent":{"$in":[false,null]}}';
const LIMIT = /^([1-9]\d?|100)$/;
const SKIP = /^(0|[1-9]\d{0,5})$/;

// { className, limit, skip } of a page asked for exactly as the app asks, else null.
function boardQuery(req) {
  const className = BOARDS[req.path];
  const q = req.url.indexOf('?');
  if (!className || req.method !== 'GET' || q < 0 || !plainHeaders(req)) return null;
  if (req.get('Transfer-Encoding') || (req.get('Content-Length') || '0') !== '0') return null;
  const params = new URLSearchParams(req.url.slice(q + 1));
  const keys = [...params.keys()];
  const allowed = className === '_User' ? ['limit', 'order', 'skip', 'where'] : ['limit', 'order', 'skip'];
  if (new Set(keys).size !== keys.length || keys.some((k) => !allowed.includes(k))) return null;
  const limit = params.get('limit'), skip = params.get('skip');
  if (params.get('order') !== '-cumulativeScore' || !LIMIT.test(limit || '') || !SKIP.test(skip || '')) return null;
  if (params.has('where')) {
    try {
      if (JSON.stringify(JSON.parse(params.get('where'))) !== AGENT_WHERE) return null;
    } catch {
      return null;
    }
  }
  return { className, limit: Number(limit), skip: Number(skip) };
}

// The statement for this class as Parse would answer it for a plain signed-in player, or null
// when Parse would do more than this reproduces (class permissions beyond "everyone may find",
// protected fields other than the public ones). Triggers are findTriggersAllow's.
function boardPlan(config, schema, className) {
  const data = schema.schemaData[className];
  if (!data) return null;
  const clp = data.classLevelPermissions || {};
  const find = clp.find || {};
  if (clp.find && find['*'] !== true) return null;
  if (find.requiresAuthentication || clp.readUserFields || Object.keys(find).some((k) => k.startsWith('pointerFields'))) return null;
  const protectedKeys = Object.keys(clp.protectedFields || {});
  if (protectedKeys.some((k) => k !== '*')) return null;
  const owned = new Set((clp.protectedFields || {})['*'] || []);
  if (owned.has('cumulativeScore') || owned.has('isAgent') || owned.has('objectId')) return null;
  if (owned.size && (className !== '_User' || config.protectedFieldsOwnerExempt === false)) return null;
  if (!data.fields.cumulativeScore || data.fields.cumulativeScore.type !== 'Number') return null;
  return boardStatement(className, data.fields, owned, className === '_User' ? 't."isAgent" IS NOT TRUE' : '');
}

// No afterFind, and no beforeFind but the agent filter on users.
function findTriggersAllow(config, className) {
  if (triggers.triggerExists(className, triggers.Types.afterFind, config.applicationId)) return false;
  const before = triggers.getTrigger(className, triggers.Types.beforeFind, config.applicationId);
  return className === '_User' ? before === agentFilter : !before;
}

// Loading the schema and making the statement's text were a good part of a page's time. A plan
// is kept for the class entry of Parse's schema cache it was made from, which Parse replaces on
// every schema change; with a cache lifetime set (schemaCacheTtl) it is made every time.
function planCache() {
  const plans = new WeakMap();
  return async (config, className) => {
    const reused = !config.database.adapter.schemaCacheTtl;
    const entry = reused && SchemaCache.get(className);
    if (entry && plans.has(entry)) return plans.get(entry);
    const plan = boardPlan(config, await config.database.loadSchema(), className);
    if (entry && entry === SchemaCache.get(className)) plans.set(entry, plan);
    return plan;
  };
}

// Board reads have their own few connections, planned once: a custom plan per page (the
// default for a statement with LIMIT and OFFSET parameters) cost PostgreSQL more than the read.
function readPool(dbConfig, log) {
  const pool = new Pool({ ...dbConfig, max: 4, options: '-c plan_cache_mode=force_generic_plan' });
  pool.on('error', (e) => log.warn(`board reads pool: ${e.message}`));
  return pool;
}

// dbConfig: the connection settings of ctx.db.
function boardRoute(ctx, { appId, dbConfig, maxUploadSize = '20mb' }) {
  const reads = readPool(dbConfig, ctx.log);
  const planFor = planCache();
  const page = async (req, res, next) => {
    const me = req.auth && !req.auth.isMaster && !req.auth.isMaintenance && req.auth.user;
    if (!me || !findTriggersAllow(req.config, req.board.className)) return next('router');
    const plan = await planFor(req.config, req.board.className);
    if (!plan || (req.config.maxLimit && req.board.limit > req.config.maxLimit)) return next('router');
    const acl = ['*', me.id, ...(await req.auth.getUserRoles())];
    const values = [acl, req.board.limit, req.board.skip];
    if (plan.text.includes('$4')) values.push(me.id);
    const { rows } = await reads.query({ ...plan, values });
    return sendJson(res, rows[0].reply);
  };
  const rank = functionRoute(ctx, 'getMyRank', async (request) => JSON.stringify({ result: await myRank(ctx, request, reads) }),
    { appId, maxUploadSize, userIdOnly: true });
  const router = express.Router({ caseSensitive: true, strict: true });
  const shaped = (req, res, next) => {
    req.board = boardQuery(req);
    next(req.board ? undefined : 'router');
  };
  const serve = (req, res, next) => page(req, res, next).catch(next);
  router.get(Object.keys(BOARDS), shaped, ...throughPlayerAuth(appId, maxUploadSize, 'GET', serve));
  router.get(Object.keys(BOARDS), shaped, ...throughParse(appId, maxUploadSize, 'GET', serve));
  router.use(rank);
  router.hot = [...Object.keys(BOARDS).map((path) => ['GET', path]), ...rank.hot];
  router.close = () => reads.end();
  return router;
}

module.exports = { boardRoute, boardQuery, planCache };
