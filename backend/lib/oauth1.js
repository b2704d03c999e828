'use strict';
// OAuth 1.0a (RFC 5849) HMAC-SHA1 signatures: building them (tests, tools) and checking them.
const crypto = require('crypto');

// RFC 3986 percent-encoding: everything but the unreserved characters.
function enc(s) {
  return encodeURIComponent(String(s)).replace(/[!'()*]/g, (c) => '%' + c.charCodeAt(0).toString(16).toUpperCase());
}

function parseAuthHeader(header) {
  const out = {};
  if (typeof header !== 'string' || !/^OAuth\s/i.test(header)) return out;
  const re = /([A-Za-z0-9_]+)="([^"]*)"/g;
  let m;
  while ((m = re.exec(header))) out[decodeURIComponent(m[1])] = decodeURIComponent(m[2]);
  return out;
}

// params: list of [name, value] pairs, already decoded.
function baseString(method, baseUrl, params) {
  const pairs = params
    .filter(([k]) => k !== 'oauth_signature' && k !== 'realm')
    .map(([k, v]) => [enc(k), enc(v)])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0));
  const norm = pairs.map(([k, v]) => `${k}=${v}`).join('&');
  return [method.toUpperCase(), enc(baseUrl), enc(norm)].join('&');
}

function sign(method, baseUrl, params, consumerSecret, tokenSecret = '') {
  const key = `${enc(consumerSecret)}&${enc(tokenSecret)}`;
  return crypto.createHmac('sha1', key).update(baseString(method, baseUrl, params)).digest('base64');
}

// Builds the Authorization header of a signed request (used by the tests and the auth adapter).
function authorize({ method, url, consumerKey, consumerSecret, token, tokenSecret, extra = {}, form = {} }) {
  const u = new URL(url);
  const oauth = {
    oauth_consumer_key: consumerKey,
    oauth_nonce: crypto.randomBytes(16).toString('hex'),
    oauth_signature_method: 'HMAC-SHA1',
    oauth_timestamp: String(Math.floor(Date.now() / 1000)),
    oauth_version: '1.0',
    ...extra,
  };
  if (token) oauth.oauth_token = token;
  const params = [...u.searchParams.entries(), ...Object.entries(oauth), ...Object.entries(form)];
  oauth.oauth_signature = sign(method, `${u.origin}${u.pathname}`, params, consumerSecret, tokenSecret || '');
  return 'OAuth ' + Object.entries(oauth).map(([k, v]) => `${enc(k)}="${enc(v)}"`).join(', ');
}

const MAX_SKEW_SECONDS = 300;

// Checks an incoming express request. secrets(oauthParams) -> { consumerSecret, tokenSecret } or
// null (may be async). nonces.firstUse(key, seconds) -> true the first time a nonce is seen.
// Answers { ok: true, oauth } or { ok: false, reason }.
class Verifier {
  constructor(nonces) {
    this.nonces = nonces;
  }

  async verify(req, publicOrigin, secrets) {
    const header = parseAuthHeader(req.get('authorization'));
    const query = Object.entries(req.query || {}).flatMap(([k, v]) => (Array.isArray(v) ? v.map((x) => [k, x]) : [[k, v]]));
    const isForm = (req.get('content-type') || '').startsWith('application/x-www-form-urlencoded');
    const form = isForm && req.body && typeof req.body === 'object'
      ? Object.entries(req.body).flatMap(([k, v]) => (Array.isArray(v) ? v.map((x) => [k, x]) : [[k, v]]))
      : [];
    const all = [...query, ...form, ...Object.entries(header)];
    const oauth = {};
    for (const [k, v] of all) if (k.startsWith('oauth_')) oauth[k] = v;
    if (!oauth.oauth_signature) return { ok: false, reason: 'missing oauth_signature' };
    if (oauth.oauth_signature_method !== 'HMAC-SHA1') return { ok: false, reason: 'signature method must be HMAC-SHA1' };
    if (oauth.oauth_version !== undefined && oauth.oauth_version !== '1.0') return { ok: false, reason: 'oauth_version must be 1.0' };
    const ts = Number(oauth.oauth_timestamp);
    if (!Number.isInteger(ts) || Math.abs(ts - Date.now() / 1000) > MAX_SKEW_SECONDS) return { ok: false, reason: 'timestamp out of range' };
    if (!oauth.oauth_nonce) return { ok: false, reason: 'missing nonce' };
    const keys = await secrets(oauth);
    if (!keys) return { ok: false, reason: 'unknown consumer key or token' };
    const path = req.originalUrl.split('?')[0];
    const expected = sign(req.method, `${publicOrigin}${path}`, all, keys.consumerSecret, keys.tokenSecret || '');
    const a = Buffer.from(expected), b = Buffer.from(oauth.oauth_signature);
    if (a.length !== b.length || !crypto.timingSafeEqual(a, b)) return { ok: false, reason: 'bad signature' };
    const nonceKey = `${oauth.oauth_consumer_key}:${oauth.oauth_nonce}:${ts}`;
    if (!await this.nonces.firstUse(nonceKey, 2 * MAX_SKEW_SECONDS)) return { ok: false, reason: 'nonce already used' };
    return { ok: true, oauth };
  }
}

module.exports = { enc, sign, baseString, authorize, parseAuthHeader, Verifier };
