'use strict';
// A small REST client speaking to the world under test exactly as the phone client does.
const crypto = require('crypto');
const path = require('path');
const { execFileSync } = require('child_process');
const { loadSettings } = require('../lib/settings');

const settings = loadSettings();
const base = settings.backendEndpoint;

function headers(token, extra = {}) {
  const h = { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'Content-Type': 'application/json', ...extra };
  if (token) h['X-Parse-Session-Token'] = token;
  return h;
}

async function rest(method, p, { body, token, query, master } = {}) {
  const u = new URL(p, base);
  for (const [k, v] of Object.entries(query || {})) u.searchParams.set(k, typeof v === 'string' ? v : JSON.stringify(v));
  const h = headers(token, master ? { 'X-Parse-Master-Key': settings.masterKey } : {});
  const send = () => fetch(u, { method, headers: h, body: body === undefined ? undefined : JSON.stringify(body) });
  // A kept-alive socket from before a server restart fails once; the client resends too.
  const r = await send().catch(send);
  const json = await r.json().catch(() => null);
  return { status: r.status, body: json };
}

// Runs a function; answers its result, or throws an error carrying the Parse code.
async function run(name, params, token) {
  const r = await rest('POST', `functions/${name}`, { body: params === undefined ? { '': '' } : params, token });
  if (r.status >= 400) {
    const e = new Error(`${name}: ${r.body && r.body.error}`);
    e.code = r.body && r.body.code;
    throw e;
  }
  return r.body.result;
}

let counter = 0;
async function newPlayer(extra = {}) {
  const tag = `${Date.now().toString(36)}${(counter++).toString(36)}${crypto.randomBytes(2).toString('hex')}`;
  const username = extra.username || `p${tag}`;
  const r = await rest('POST', 'users', {
    body: {
      username, name: extra.name || `Player ${tag}`, password: 'secret pw&1', email: `${username}@example.com`, photoTag: 1,
      countryName: extra.countryName || 'India', cumulativeScore: 0, randomLimits: { lower: 1, upper: 10, pUpper: 5 }, multiplier: [],
      ...extra.fields,
    },
  });
  if (r.status !== 201) throw new Error(`sign-up failed: ${JSON.stringify(r.body)}`);
  return { id: r.body.objectId, token: r.body.sessionToken, username };
}

// Straight to the world's database, for what no client can do (ageing a record). The caller
// ends the pool when done.
function database() {
  const { Pool } = require('pg');
  const fs = require('fs');
  const world = process.env.WICKORA_WORLD_DIR || path.join(__dirname, '..', '..', '.local', 'world');
  const password = fs.readFileSync(path.join(world, 'pg-password'), 'utf8').trim();
  return new Pool({ host: '127.0.0.1', port: Number(settings.postgresPort), user: 'wickora', password, database: 'wickora', max: 2 });
}

function backend(command) {
  execFileSync(path.join(__dirname, '..', '..', 'scripts', 'backend'), [command], { stdio: 'ignore', env: process.env });
}

async function poll(token, timeout = 0) {
  const url = `${settings.origin}/push-relay/poll?token=${encodeURIComponent(token)}&timeout=${timeout}`;
  // Like rest(): a kept-alive socket from before a server restart fails once.
  const r = await fetch(url).catch(() => fetch(url));
  return r.json();
}

function deviceToken() {
  return crypto.randomBytes(32).toString('hex');
}

module.exports = { settings, rest, run, newPlayer, backend, poll, deviceToken, database };
