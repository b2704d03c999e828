'use strict';
// The board pages and getMyRank are answered beside Parse's routers (lib/boardRoute.js) when
// asked as the app asks. The same query sent the way the JS SDKs send it (POST with _method
// GET) and getMyRank with a query string go through the routers; both must answer the same.
const test = require('node:test');
const assert = require('node:assert/strict');
const { settings, run, newPlayer, database } = require('./helpers');
const { rebuildTally } = require('../cloud/rankings');

const AGENTS_OUT = JSON.stringify({ isAgent: { $in: [false, null] } });
const PAGE = (skip) => ({ limit: '10', order: '-cumulativeScore', skip: String(skip) });

function headers(token, extra = {}) {
  const h = { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'Content-Type': 'application/json', ...extra };
  if (token) h['X-Parse-Session-Token'] = token;
  return h;
}

async function answer(r) {
  return { status: r.status, etag: r.headers.get('etag'), body: await r.json().catch(() => null) };
}

// As the app sends it: GET with the query in the address.
async function get(path, query, token, extra) {
  const qs = typeof query === 'string' ? query : new URLSearchParams(query).toString();
  return answer(await fetch(`${settings.backendEndpoint}${path}?${qs}`, { headers: headers(token, extra) }));
}

// The same query through Parse's class router.
async function viaRouter(path, query, token, extra) {
  const body = { _method: 'GET' };
  for (const [k, value] of new URLSearchParams(query)) body[k] = k === 'where' ? JSON.parse(value) : value;
  return answer(await fetch(`${settings.backendEndpoint}${path}`, { method: 'POST', headers: headers(token, extra), body: JSON.stringify(body) }));
}

async function rank(token, body, { router = false, extra, raw } = {}) {
  return answer(await fetch(`${settings.backendEndpoint}functions/getMyRank${router ? '?via=router' : ''}`,
    { method: 'POST', headers: headers(token, extra), body: raw ?? JSON.stringify(body) }));
}

async function samePage(path, query, token) {
  const fast = await get(path, query, token);
  const router = await viaRouter(path, query, token);
  assert.equal(fast.status, 200, JSON.stringify(fast.body));
  assert.equal(fast.etag, null, 'answered beside the router');
  assert.deepStrictEqual(fast.body, router.body);
  return fast.body.results;
}

// Twenty-two players on top of the board (distinct totals, so the order has no ties): the reader,
// a picture record, quotes and non-ASCII letters, a fractional total, one with no total at all
// (PostgreSQL puts it first), one readable by its owner only, and one agent.
test('board pages beside the router equal the router\'s, field for field', async (t) => {
  const db = database();
  const players = [];
  t.after(async () => {
    await db.query('UPDATE "_User" SET "cumulativeScore" = 0, "isAgent" = false WHERE "objectId" = ANY($1)', [players.map((p) => p.id)]);
    await rebuildTally(db);
    await db.end();
  });
  const picture = { __type: 'Object', userType: 'upload', name: 'pic "1".png', url: 'http://127.0.0.1/x/pic.png' };
  for (let i = 0; i < 22; i += 1) {
    const fields = i === 3 ? { image: picture, multiplier: [{ type: 3, createTimeInSec: 1200.5 }] } : {};
    players.push(await newPlayer({ name: i === 4 ? 'Zoë "Z" O\'Brien \\ ünïcode' : undefined, countryName: 'Fiji', fields }));
  }
  const [reader, , nameless] = players;
  const [secret, agent] = players.slice(20);
  await db.query(`UPDATE "_User" SET "cumulativeScore" = 2e9 + array_position($1::text[], "objectId") * 1000 + 0.1::float8 + 0.2::float8
                   WHERE "objectId" = ANY($1)`, [players.map((p) => p.id)]);
  await db.query('UPDATE "_User" SET "cumulativeScore" = NULL, "updatedAt" = now() WHERE "objectId" = $1', [nameless.id]);
  await db.query('UPDATE "_User" SET "_rperm" = ARRAY["objectId"] WHERE "objectId" = $1', [secret.id]);
  await db.query('UPDATE "_User" SET "isAgent" = true WHERE "objectId" = $1', [agent.id]);

  const first = await samePage('users', { ...PAGE(0), where: AGENTS_OUT }, reader.token);
  const second = await samePage('users', { ...PAGE(10), where: AGENTS_OUT }, reader.token);
  await samePage('users', PAGE(0), reader.token);
  await samePage('users', { ...PAGE(99990), where: AGENTS_OUT }, reader.token);
  const shown = [...first, ...second].map((u) => u.objectId);
  assert.equal(shown[0], nameless.id);
  assert.ok(!shown.includes(secret.id) && !shown.includes(agent.id));
  // The owner of the private record sees it, as through the router.
  assert.ok((await samePage('users', { ...PAGE(0), where: AGENTS_OUT }, secret.token)).some((u) => u.objectId === secret.id));
  const mine = second.find((u) => u.objectId === reader.id);
  const other = second.find((u) => u.objectId === players[3].id);
  assert.ok(mine.email && !other.email && !other.friends, 'protected fields are the owner\'s only');
  assert.deepEqual(other.image, { userType: 'upload', name: 'pic "1".png', url: 'http://127.0.0.1/x/pic.png' });
  assert.match(other.createdAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(String(other.cumulativeScore), String(2e9 + 4000 + 0.1 + 0.2));
});

test('the country page and the own ranks beside the routers equal the routers\'', async (t) => {
  const db = database();
  t.after(async () => { await db.query('DELETE FROM "CountryRank" WHERE "countryName" LIKE \'Boardland %\''); await db.end(); });
  const reader = await newPlayer({ countryName: 'Boardland 2' });
  for (const [n, total] of [[1, 3e9 + 0.5], [2, 3e9 + 7.25], [3, 3e9 + 0.1 + 0.2]]) {
    await db.query(`INSERT INTO "CountryRank" ("objectId", "countryName", "cumulativeScore", "createdAt", "updatedAt", "_rperm", "_wperm")
                    VALUES ($1, $2, $3, now(), now(), '{*}', '{}')`, [`boardland${n}`, `Boardland ${n}`, total]);
  }
  const page = await samePage('classes/CountryRank', PAGE(0), reader.token);
  assert.deepStrictEqual(page.slice(0, 3).map((c) => c.countryName), ['Boardland 2', 'Boardland 1', 'Boardland 3']);
  assert.deepStrictEqual(await samePage('classes/CountryRank', PAGE(990), reader.token), []);

  for (const board of ['users', 'CountryRank']) {
    const fast = await rank(reader.token, { board });
    assert.equal(fast.etag, null);
    assert.deepStrictEqual(fast.body, (await rank(reader.token, { board }, { router: true })).body);
  }
  assert.deepStrictEqual((await rank(reader.token, { board: 'CountryRank' })).body, { result: { rank: 1 } });
  const cases = [
    ['unknown board', reader.token, { body: { board: 'Match' } }],
    ['board as a list', reader.token, { body: [{ board: 'users' }] }],
    ['unknown session', 'r:0000000000000000000000000000000', { body: { board: 'users' } }],
    ['wrong key', reader.token, { body: { board: 'users' }, extra: { 'X-Parse-REST-API-Key': 'not the key' } }],
    ['broken JSON', reader.token, { raw: '{"board": ' }],
  ];
  for (const [what, token, opts] of cases) {
    const fast = await rank(token, opts.body, opts);
    const router = await rank(token, opts.body, { ...opts, router: true });
    assert.ok(fast.status >= 400, what);
    assert.deepStrictEqual([fast.status, fast.body], [router.status, router.body], what);
  }
});

// Anything but the app's own shape is the router's to answer, refusals included.
test('other queries on the boards go to the router', async () => {
  const reader = await newPlayer();
  const page = new URLSearchParams({ ...PAGE(0), where: AGENTS_OUT }).toString();
  const cases = [
    ['protected field in where', 'users', `${page.replace(/&where=.*/, '')}&where=${encodeURIComponent('{"isAgent":{"$in":[false,null]},"email":{"$exists":true}}')}`],
    ['protected field as the order', 'users', 'limit=10&order=-email&skip=0'],
    ['a second order key', 'users', 'limit=10&order=-cumulativeScore,email&skip=0'],
    ['keys', 'users', `${page}&keys=email`],
    ['count', 'classes/CountryRank', 'limit=10&order=-cumulativeScore&skip=0&count=1'],
    ['limit above 100', 'classes/CountryRank', 'limit=1000&order=-cumulativeScore&skip=0'],
    ['negative skip', 'classes/CountryRank', 'limit=10&order=-cumulativeScore&skip=-1'],
    ['where on countries', 'classes/CountryRank', `limit=10&order=-cumulativeScore&skip=0&where=${encodeURIComponent('{"countryName":"Fiji"}')}`],
    ['class name in other letters', 'classes/countryrank', 'limit=10&order=-cumulativeScore&skip=0'],
  ];
  for (const [what, path, query] of cases) {
    const fast = await get(path, query, reader.token);
    const router = await viaRouter(path, query, reader.token);
    assert.ok(fast.status >= 400 || fast.etag, `${what}: answered by the router`);
    assert.deepStrictEqual([fast.status, fast.body], [router.status, router.body], what);
  }
  // Refused keys and sessions of the app's own shape: Parse's middleware answers, as before the router.
  for (const [token, extra] of [['r:0000000000000000000000000000000', {}], [reader.token, { 'X-Parse-REST-API-Key': 'not the key' }]]) {
    const fast = await get('users', page, token, extra);
    const router = await viaRouter('users', page, token, extra);
    assert.ok(fast.status >= 400);
    assert.deepStrictEqual([fast.status, fast.body], [router.status, router.body]);
  }
  // The same key twice (which the other form cannot say) and the master key or no session.
  assert.ok((await get('classes/CountryRank', 'limit=10&order=-cumulativeScore&skip=0&skip=10', reader.token)).status >= 400);
  const master = await get('users', page, null, { 'X-Parse-Master-Key': settings.masterKey });
  assert.ok(master.etag && master.status === 200);
  assert.ok((await get('users', page, null)).etag);
});

// A plain player's read with a cached session skips Parse's middleware (lib/playerAuth.js);
// everything that check does not make itself is left to the middleware, which must answer as
// the router does: another application or key, a cloud context, a method override, a session
// that ended or ran out while cached. Each case is asked of a page, the own rank and the list.
test('reads beside the router that leave the lean checks answer as the router', async (t) => {
  const db = database();
  t.after(() => db.end());
  const page = new URLSearchParams({ ...PAGE(0), where: AGENTS_OUT }).toString();
  const reads = (token, extra, body = {}) => [
    ['page', () => get('users', page, token, extra), () => viaRouter('users', page, token, extra)],
    ...['getMyRank', 'getMyMatches'].map((fn) => [fn, ...[false, true].map((router) => async () => answer(await fetch(
      `${settings.backendEndpoint}functions/${fn}${router ? '?via=router' : ''}`,
      { method: 'POST', headers: headers(token, extra), body: JSON.stringify({ board: 'users', ...body }) })))]),
  ];
  const same = async (what, token, extra, body) => {
    for (const [read, fast, router] of reads(token, extra, body)) {
      const a = await fast(), b = await router();
      // The page's content is the first test's; here the world's own players may tie, and ties
      // have no order of their own.
      const totals = (r) => r.body.results.map((u) => u.cumulativeScore);
      if (read === 'page' && a.status === 200) assert.deepStrictEqual([b.status, totals(a)], [200, totals(b)], `${what}: ${read}`);
      else assert.deepStrictEqual([a.status, a.body], [b.status, b.body], `${what}: ${read}`);
    }
  };
  const reader = await newPlayer();
  await same('cached session', reader.token); // the session is cached from here on
  const cases = [
    ['another application id', { 'X-Parse-Application-Id': 'another app' }],
    ['no REST key', { 'X-Parse-REST-API-Key': '' }],
    ['the REST key as the JavaScript key', { 'X-Parse-REST-API-Key': '', 'X-Parse-Javascript-Key': settings.restApiKey }],
    ['a cloud context', { 'X-Parse-Cloud-Context': '{"from":"test"}' }],
    ['a broken cloud context', { 'X-Parse-Cloud-Context': '[1' }],
    ['an installation id', { 'X-Parse-Installation-Id': 'a1b2c3d4-0000-4000-8000-000000000000' }],
  ];
  for (const [what, extra] of cases) await same(what, reader.token, extra);
  await same('a method override in the body', reader.token, {}, { _method: 'POST' });
  await same('a protected field selected in the body', reader.token, {},
    { where: { objectId: { $select: { query: { className: '_User', where: {} }, key: 'email' } } } });

  // A session ending on the cached path: signed out, and run out while cached.
  const leaver = await newPlayer();
  await same('before signing out', leaver.token);
  assert.equal((await fetch(`${settings.backendEndpoint}logout`, { method: 'POST', headers: headers(leaver.token) })).status, 200);
  await same('signed out', leaver.token);
  const expiring = await newPlayer();
  await db.query('UPDATE "_Session" SET "expiresAt" = now() + interval \'3 seconds\' WHERE "sessionToken" = $1', [expiring.token]);
  const cached = await get('users', page, expiring.token);
  assert.equal(cached.status, 200);
  await new Promise((resolve) => { setTimeout(resolve, 3500); });
  const expired = await get('users', page, expiring.token);
  assert.deepStrictEqual([expired.status, expired.body], [400, { code: 209, error: 'Session token is expired.' }]);
  await same('expired', expiring.token);
});
