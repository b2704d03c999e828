'use strict';
// Parse's middleware makes, for every request, a config (a copy of every option and a database
// controller, twice), resolves the keys twice and decodes the cached session user into an SDK
// object. On the hot reads that was most of a request's time and garbage. For a plain player's
// request whose session Parse has cached, this makes the same checks from one config per
// process and keeps only the user's id. Whatever these checks do not cover (another key, a
// session not in the cache or expired, a server option that adds a check) is left to Parse's
// middleware, so every refusal is Parse's own.
const { AppCache } = require('parse-server/lib/cache');
const Config = require('parse-server/lib/Config');
const { Auth } = require('parse-server/lib/Auth');
const { DEFAULT_ALLOWED_HEADERS } = require('parse-server/lib/middlewares');

// The client keys of handleParseHeaders: one configured key must match, whichever it is.
const CLIENT_KEYS = [['clientKey', 'X-Parse-Client-Key'], ['javascriptKey', 'X-Parse-Javascript-Key'],
  ['dotNetKey', 'X-Parse-Windows-Key'], ['restAPIKey', 'X-Parse-REST-API-Key']];

const LEAN = Symbol('lean auth');

// The mount as Parse's middleware computes it.
const mountOf = (req) => `${req.protocol}://${req.get('host')}${req.originalUrl.slice(0, req.originalUrl.length - req.url.length)}`;

// Parse's options that add checks or work to a request which the lean path does not make.
function addsChecks(config) {
  return (config.state && config.state !== 'ok') || config.extendSessionOnUse || config.routeAllowList != null
    || (config.rateLimits && config.rateLimits.length) || typeof config._publicServerURL === 'function';
}

function keysMatch(config, req) {
  const configured = CLIENT_KEYS.filter(([key]) => config[key] !== undefined);
  return !configured.length || configured.some(([key, header]) => req.get(header) === config[key]);
}

// The user is its id, and `fields` of the cached record through get(), as the cache holds them
// (plain JSON values, which is how the callers read them).
function leanUser(cached, fields) {
  const values = new Map(fields.map((k) => [k, cached[k]]));
  return Object.freeze({ id: cached.objectId, get: (k) => values.get(k) });
}

function playerAuth(appId, fields = []) {
  let shared = null, source = null;
  // One config per process, made again whenever Parse puts new options for the app.
  const configFor = (mount) => {
    const options = AppCache.get(appId);
    if (!options) return null;
    if (options !== source || shared.mount !== mount.replace(/\/$/, '')) {
      shared = Config.get(appId, mount);
      source = options;
    }
    return shared;
  };

  // The CORS headers of allowCrossDomain.
  const allowCrossDomain = (config, req, res) => {
    const origins = typeof config.allowOrigin === 'string' ? [config.allowOrigin] : config.allowOrigin ?? ['*'];
    const origin = req.headers.origin;
    res.header('Access-Control-Allow-Origin', origin && origins.includes(origin) ? origin : origins[0]);
    res.header('Access-Control-Allow-Methods', 'GET,PUT,POST,DELETE,OPTIONS');
    res.header('Access-Control-Allow-Headers', config.allowHeaders ? `${DEFAULT_ALLOWED_HEADERS}, ${config.allowHeaders.join(', ')}` : DEFAULT_ALLOWED_HEADERS);
    res.header('Access-Control-Expose-Headers', 'X-Parse-Job-Status-Id, X-Parse-Push-Status-Id');
  };

  // Sets req.config and req.auth and resolves true, or resolves false and changes nothing. The
  // caller has checked the headers: an application id and a session, no master, maintenance
  // key or Basic auth.
  return async (req, res) => {
    if (req.get('X-Parse-Application-Id') !== appId || req.get('X-Parse-Cloud-Context') != null) return false;
    if (req.body && typeof req.body === 'object' && '_method' in req.body) return false;
    const config = configFor(mountOf(req));
    if (!config || addsChecks(config) || !keysMatch(config, req)) return false;
    const token = req.get('X-Parse-Session-Token');
    const cached = await config.cacheController.user.get(token);
    if (!cached || typeof cached.objectId !== 'string' || (cached.expiresAt && new Date(cached.expiresAt) < new Date())) return false;
    allowCrossDomain(config, req, res);
    if (req.body && typeof req.body === 'object') delete req.body._noBody;
    // The request's own view of the shared config, as Parse gives each request its own.
    const own = Object.create(config);
    own.headers = req.headers || {};
    own.ip = req.ip;
    req.config = own;
    req.auth = new Auth({ config: own, isMaster: false, installationId: req.get('X-Parse-Installation-Id'), user: leanUser(cached, fields) });
    req.auth[LEAN] = true;
    return true;
  };
}

// A request that leaves the lean path for Parse's router gets Parse's own config and auth.
function forgetLeanAuth(req) {
  if (req.auth && req.auth[LEAN]) {
    delete req.auth;
    delete req.config;
  }
}

module.exports = { playerAuth, forgetLeanAuth };
