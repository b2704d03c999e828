'use strict';
// getMyMatches and setMyScore are answered beside Parse's function router (lib/functionRoute.js);
// a request with a query string still goes through the router. Both must give the same answer.
const test = require('node:test');
const assert = require('node:assert/strict');
const { settings, run, newPlayer, poll, deviceToken } = require('./helpers');

async function call(token, body, { viaRouter = false, headers = {}, raw, fn = 'getMyMatches' } = {}) {
  const url = `${settings.backendEndpoint}functions/${fn}${viaRouter ? '?via=router' : ''}`;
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
  const them = await newPlayer();
  const stranger = await newPlayer();
  const match = await accepted(me, them);
  const list = (body, extra = {}) => ({ fn: 'getMyMatches', body, ...extra });
  const score = (body, extra = {}) => ({ fn: 'setMyScore', body: { matchId: match, ...body }, ...extra });
  const cases = [
    ['bad count', me.token, list({ numberOfRecords: 'lots' })],
    ['zero count', me.token, list({ numberOfRecords: 0 })],
    ['unknown session', 'r:0000000000000000000000000000000', list({})],
    ['wrong key', me.token, list({}, { headers: { 'X-Parse-REST-API-Key': 'not the key' } })],
    ['no session', null, list({})],
    ['broken JSON', me.token, list(undefined, { raw: '{"numberOfRecords": ' })],
    ['score: too high', me.token, score({ matchScore: '9999' })],
    ['score: not a number', me.token, score({ matchScore: '12abc' })],
    ['score: no match id', me.token, score({ matchId: undefined, matchScore: '10' })],
    ['score: not a player', stranger.token, score({ matchScore: '10' })],
    ['score: unknown match', me.token, score({ matchId: 'nosuchmatch1', matchScore: '10' })],
    ['score: unknown session', 'r:0000000000000000000000000000000', score({ matchScore: '10' })],
    ['score: broken JSON', me.token, score(undefined, { raw: '{"matchId": ' })],
  ];
  for (const [what, token, { fn, body, headers, raw }] of cases) {
    const fast = await call(token, body, { fn, headers, raw });
    const router = await call(token, body, { fn, headers, raw, viaRouter: true });
    assert.ok(fast.status >= 400, what);
    assert.deepStrictEqual([fast.status, fast.body], [router.status, router.body], what);
  }
  // None of the refused scores was kept.
  const after = await call(me.token, { matchId: match, matchScore: '10' }, { fn: 'setMyScore' });
  assert.equal(after.body.result.player1Score, 10);
});

// A repeated score changes nothing, so the repeat through the other path answers the same match.
test('setMyScore beside the router answers as the router does, first and deciding, and pushes the same', async () => {
  const device = deviceToken();
  const first = await newPlayer({ name: 'Fast "First" ü', countryName: 'Kenya', fields: { userDevice: 'android', deviceToken: device } });
  const secondDevice = deviceToken();
  const second = await newPlayer({
    countryName: 'India', fields: { multiplier: [{ type: 2, createTimeInSec: 10 }], userDevice: 'android', deviceToken: secondDevice },
  });
  for (const [firstVia, decidingVia] of [[false, true], [true, false]]) {
    const id = await accepted(first, second);
    const score = (token, matchScore, viaRouter) => call(token, { matchId: id, matchScore }, { fn: 'setMyScore', viaRouter });
    const opening = await score(first.token, '41.25', firstVia);
    const openingAgain = await score(first.token, '41.25', !firstVia);
    assert.equal(opening.status, 200);
    assert.deepStrictEqual(opening.body, openingAgain.body);
    assert.equal(opening.body.result.player1Score, 41.25);
    const told = (await poll(secondDevice, 5)).filter((p) => p.custom.condition === 'MatchScore');
    assert.deepEqual(told.map((p) => [p.custom.matchId, p.custom.categoryName, p.alert]), [[id, 'Questions', 'Fast "First" ü has played the quiz']]);
    const deciding = await score(second.token, 120, decidingVia);
    const decidingAgain = await score(second.token, '120', !decidingVia);
    assert.equal(deciding.status, 200);
    assert.deepStrictEqual(deciding.body, decidingAgain.body);
    assert.equal(deciding.body.result.gameStatus, 'player2');
    assert.equal(deciding.body.result.isCurrent, 'false');
    assert.equal(Object.keys(deciding.body.result.matchData).length, 5);
    const pushed = (await poll(device, 5)).filter((p) => p.custom.condition !== 'ChallengeJoined');
    // Pushed once, by whichever path decided.
    assert.deepEqual(pushed.map((p) => [p.custom.condition, p.custom.matchId, p.alert]),
      [['MatchCompleted', id, `Player ${second.username.slice(1)} won the quiz`]]);
  }
});
