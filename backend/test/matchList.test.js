'use strict';
// getMyMatches is answered beside Parse's function router (lib/matchListRoute.js); a request
// with a query string still goes through the router. Both must give the same answer.
const test = require('node:test');
const assert = require('node:assert/strict');
const { settings, run, newPlayer } = require('./helpers');

async function call(token, body, { viaRouter = false, headers = {}, raw } = {}) {
  const url = `${settings.backendEndpoint}functions/getMyMatches${viaRouter ? '?via=router' : ''}`;
  const h = { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'Content-Type': 'application/json', ...headers };
  if (token) h['X-Parse-Session-Token'] = token;
  const r = await fetch(url, { method: 'POST', headers: h, body: raw ?? JSON.stringify(body) });
  return { status: r.status, body: await r.json() };
}

async function accepted(a, b) {
  const m = await run('createChallengeMatch', { categoryName: 'Questions', player2Id: b.id }, a.token);
  await run('joinChallengeMatch', { matchId: m.objectId }, b.token);
  return m.objectId;
}

test('the list answered beside the router equals the router\'s, field for field', async () => {
  const picture = { __type: 'Object', userType: 'upload', name: 'pic "1".png', url: 'http://127.0.0.1/x/pic.png' };
  const me = await newPlayer({ name: 'Zoë "Z" O\'Brien \\ ünïcode', countryName: 'Sri Lanka', fields: { image: picture, multiplier: [{ type: 3, createTimeInSec: 1200.5 }] } });
  const plain = await newPlayer({ countryName: 'Kenya' });
  const other = await newPlayer({ countryName: 'India' });
  // A running match waiting for the opponent, a decided one with a fractional score, a tie,
  // a challenge not yet accepted, and one the opponent started.
  const running = await accepted(me, plain);
  await run('setMyScore', { matchId: running, matchScore: '31' }, me.token);
  const won = await accepted(me, other);
  await run('setMyScore', { matchId: won, matchScore: '45.5' }, me.token);
  await run('setMyScore', { matchId: won, matchScore: '12' }, other.token);
  const tie = await accepted(plain, me);
  await run('setMyScore', { matchId: tie, matchScore: '20' }, me.token);
  await run('setMyScore', { matchId: tie, matchScore: '20' }, plain.token);
  await run('createChallengeMatch', { categoryName: 'IPL', player2Id: other.id }, me.token);
  await accepted(other, me);

  for (const n of [10, 1, undefined]) {
    const fast = await call(me.token, n === undefined ? {} : { numberOfRecords: n });
    const router = await call(me.token, n === undefined ? {} : { numberOfRecords: n }, { viaRouter: true });
    assert.equal(fast.status, 200);
    assert.deepStrictEqual(fast.body, router.body);
  }
  const list = (await call(me.token, { numberOfRecords: 10 })).body.result;
  assert.equal(list.length, 5);
  for (const id of [running, won, tie]) assert.ok(list.some((m) => m.objectId === id));
  const decided = list.find((m) => m.objectId === won);
  assert.equal(decided.player1Score, 45.5);
  assert.equal(decided.player1.name, 'Zoë "Z" O\'Brien \\ ünïcode');
  assert.deepEqual(decided.player1.image, { userType: 'upload', name: 'pic "1".png', url: 'http://127.0.0.1/x/pic.png' });
  assert.match(decided.updatedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.equal(Object.keys(decided.matchData).length, 5);
});

test('refusals and errors beside the router are the router\'s', async () => {
  const me = await newPlayer();
  const cases = [
    ['bad count', me.token, { body: { numberOfRecords: 'lots' } }],
    ['zero count', me.token, { body: { numberOfRecords: 0 } }],
    ['unknown session', 'r:0000000000000000000000000000000', { body: {} }],
    ['wrong key', me.token, { body: {}, headers: { 'X-Parse-REST-API-Key': 'not the key' } }],
    ['no session', null, { body: {} }],
    ['broken JSON', me.token, { raw: '{"numberOfRecords": ' }],
  ];
  for (const [what, token, { body, headers, raw }] of cases) {
    const fast = await call(token, body, { headers, raw });
    const router = await call(token, body, { headers, raw, viaRouter: true });
    assert.ok(fast.status >= 400, what);
    assert.deepStrictEqual([fast.status, fast.body], [router.status, router.body], what);
  }
});
