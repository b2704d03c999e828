'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest, run, newPlayer, backend, database } = require('./helpers');
const { SEARCH_SECONDS, WAIT_MARGIN_SECONDS } = require('../cloud/matches');

const refusedWith141 = async (p) => assert.rejects(p, (e) => e.code === 141);

// Two players in one accepted challenge, ready to submit.
async function pairedMatch(category = 'Questions', countries = ['Sri Lanka', 'Kenya']) {
  const a = await newPlayer({ countryName: countries[0] });
  const b = await newPlayer({ countryName: countries[1] });
  const created = await run('createChallengeMatch', { categoryName: category, player2Id: b.id }, a.token);
  await run('joinChallengeMatch', { matchId: created.objectId }, b.token);
  return { a, b, id: created.objectId };
}

test('getFiveQuestions gives five distinct full question records, also to guests', async () => {
  for (const category of ['Questions', 'IPL']) {
    const five = await run('getFiveQuestions', { category });
    const qs = Object.values(five);
    assert.deepEqual(Object.keys(five), ['0', '1', '2', '3', '4']);
    assert.equal(new Set(qs.map((q) => q.objectId)).size, 5);
    for (const q of qs) {
      assert.equal(q.className, category);
      assert.ok(q.question && q.answer && q.answerDetails !== undefined);
      assert.equal(q.pOptions.length, 3);
    }
  }
  await refusedWith141(run('getFiveQuestions', { category: 'Football' }));
});

test('random matchmaking: a waiter is joined by the next player, never by itself', async () => {
  const a = await newPlayer();
  const b = await newPlayer();
  const waiting = await run('joinRandomNewGame', { categoryName: 'IPL' }, a.token);
  assert.equal(waiting.isWaiting, true);
  assert.equal(waiting.player1.objectId, a.id);
  assert.equal(waiting.player2, undefined);
  assert.equal(Object.keys(waiting.matchData).length, 5);
  const joined = await run('joinRandomNewGame', { categoryName: 'IPL' }, b.token);
  assert.equal(joined.isWaiting, false);
  assert.equal(joined.objectId, waiting.objectId);
  assert.equal(joined.player2.objectId, b.id);
  assert.equal(joined.player1.email, undefined, 'no private field is embedded');
  const seen = await run('matchOrDelete', { matchId: waiting.objectId, isCancel: false }, a.token);
  assert.equal(seen.player2.objectId, b.id);
});

test('matchOrDelete: a cancelled lone wait is deleted, a timed-out one gets an agent', async () => {
  const a = await newPlayer();
  const w1 = await run('joinRandomNewGame', { categoryName: 'Questions' }, a.token);
  assert.equal(await run('matchOrDelete', { matchId: w1.objectId, isCancel: true }, a.token), undefined);
  await refusedWith141(run('getMatch', { matchId: w1.objectId }, a.token));

  const w2 = await run('joinRandomNewGame', { categoryName: 'Questions' }, a.token);
  const withAgent = await run('matchOrDelete', { matchId: w2.objectId, isCancel: false }, a.token);
  assert.equal(withAgent.player2.isAgent, true);
  assert.equal(withAgent.isWaiting, false);
  const done = await run('setMyScore', { matchId: w2.objectId, matchScore: '42' }, a.token);
  assert.equal(done.player1Score, 42);
  assert.ok(done.player2Score >= 0 && done.player2Score <= 75, 'the agent scored within the rules');
  assert.equal(done.isCurrent, 'false');
  assert.ok(['player1', 'player2', 'tie'].includes(done.gameStatus));
});

test('challenges: reminder when pending, only the invited player accepts or rejects', async () => {
  const a = await newPlayer();
  const b = await newPlayer();
  const c = await newPlayer();
  const m = await run('createChallengeMatch', { categoryName: 'IPL', player2Id: b.id }, a.token);
  assert.equal(m.isWaiting, true);
  assert.equal(m.player2.objectId, b.id);
  assert.equal(await run('createChallengeMatch', { categoryName: 'IPL', player2Id: b.id }, a.token), 'reminderSend');
  await refusedWith141(run('joinChallengeMatch', { matchId: m.objectId }, a.token));
  await refusedWith141(run('joinChallengeMatch', { matchId: m.objectId }, c.token));
  await refusedWith141(run('deleteMatch', { matchId: m.objectId, tMatches: 1 }, a.token));
  const list = await run('deleteMatch', { matchId: m.objectId, tMatches: 1 }, b.token);
  assert.ok(Array.isArray(list));
  assert.ok(!list.some((x) => x.objectId === m.objectId));
  const again = await run('createChallengeMatch', { categoryName: 'IPL', player2Id: b.id }, a.token);
  assert.notEqual(again, 'reminderSend');
  const accepted = await run('joinChallengeMatch', { matchId: again.objectId }, b.token);
  assert.equal(accepted.isWaiting, false);
  await refusedWith141(run('createChallengeMatch', { categoryName: 'IPL', player2Id: a.id }, a.token));
});

test('guests and non-participants are refused everywhere they should be', async () => {
  const { id } = await pairedMatch();
  const stranger = await newPlayer();
  const calls = [
    ['joinRandomNewGame', { categoryName: 'IPL' }], ['matchOrDelete', { matchId: id, isCancel: true }],
    ['createChallengeMatch', { categoryName: 'IPL', player2Id: stranger.id }], ['joinChallengeMatch', { matchId: id }],
    ['getMatch', { matchId: id }], ['setMyScore', { matchId: id, matchScore: '10' }], ['deleteMatch', { matchId: id, tMatches: 0 }],
    ['getMyMatches', { numberOfRecords: 10 }], ['getMyFriends', { numberOfUser: 10 }], ['addFriend', { friendId: stranger.id }],
    ['deleteFriend', { friendId: stranger.id }], ['searchUser', { searchQuery: 'a' }], ['signOutUser', { installationId: '' }],
  ];
  for (const [name, params] of calls) await refusedWith141(run(name, params), `guest ${name}`);
  for (const name of ['matchOrDelete', 'joinChallengeMatch', 'getMatch', 'setMyScore', 'deleteMatch']) {
    const params = calls.find(([n]) => n === name)[1];
    await refusedWith141(run(name, params, stranger.token), `stranger ${name}`);
  }
});

test('bad parameters are refused with a readable message', async () => {
  const { a, id } = await pairedMatch();
  const bad = [
    ['joinRandomNewGame', { categoryName: 'Chess' }], ['getMatch', { matchId: 'x/../y' }], ['getMatch', {}],
    ['getMatch', { matchId: 'NoSuchMatch1' }], ['setMyScore', { matchId: id, matchScore: 'ten' }],
    ['setMyScore', { matchId: id, matchScore: '-5' }], ['setMyScore', { matchId: id, matchScore: '76' }],
    ['getMyMatches', { numberOfRecords: 'lots' }], ['matchOrDelete', { matchId: id, isCancel: 'maybe' }],
  ];
  for (const [name, params] of bad) {
    await assert.rejects(run(name, params, a.token), (e) => e.code === 141 && e.message.length > name.length + 4, `${name} ${JSON.stringify(params)}`);
  }
});

test('the score ceiling follows the largest multiplier the player holds', async () => {
  const { a, id } = await pairedMatch();
  await rest('PUT', `users/${a.id}`, { token: a.token, body: { multiplier: [{ type: 2, createTimeInSec: 100 }, { type: 4, createTimeInSec: 3600 }] } });
  // The first call may find the session uncached; the next ones read it from the cache.
  for (let i = 0; i < 2; i += 1) await refusedWith141(run('setMyScore', { matchId: id, matchScore: '301' }, a.token));
  const ok = await run('setMyScore', { matchId: id, matchScore: '300' }, a.token);
  assert.equal(ok.player1Score, 300);
});

test('a score counts once: a repeat gets the match back, another score is refused', async () => {
  const { a, b, id } = await pairedMatch();
  const first = await run('setMyScore', { matchId: id, matchScore: '40' }, a.token);
  assert.equal(first.gameStatus, undefined);
  const repeat = await run('setMyScore', { matchId: id, matchScore: '40' }, a.token);
  assert.equal(repeat.player1Score, 40);
  await refusedWith141(run('setMyScore', { matchId: id, matchScore: '55' }, a.token));
  const done = await run('setMyScore', { matchId: id, matchScore: '28' }, b.token);
  assert.equal(done.gameStatus, 'player1');
  assert.equal(done.isCurrent, 'false');
  await run('setMyScore', { matchId: id, matchScore: '28' }, b.token);
  const meA = await rest('GET', 'users/me', { token: a.token });
  const meB = await rest('GET', 'users/me', { token: b.token });
  assert.equal(meA.body.cumulativeScore, 40);
  assert.deepEqual(meA.body.gameStatus, { wins: 1, draws: 0, losses: 0 });
  assert.equal(meB.body.cumulativeScore, 28);
  assert.deepEqual(meB.body.gameStatus, { wins: 0, draws: 0, losses: 1 });
  const list = await run('getMyMatches', { numberOfRecords: 10 }, a.token);
  assert.equal(list.find((m) => m.objectId === id).isCurrent, 'false');
});

test('60 crossed pairs from many countries submitting at the same moment are each decided exactly once', async () => {
  // Every two countries meet both ways round (India v Pakistan and Pakistan v India), the
  // order in which two deciding transactions could take the same rows in opposite orders.
  const countries = ['India', 'Pakistan', 'Australia', 'England', 'Sri Lanka', 'Kenya'];
  const duels = countries.flatMap((x, i) => countries.slice(i + 1).map((y) => [x, y]));
  const sides = Array.from({ length: 60 }, (_, i) => {
    const [x, y] = duels[Math.floor(i / 2) % duels.length];
    return i % 2 ? [y, x] : [x, y];
  });
  const ranks = async () => {
    const r = await rest('GET', 'classes/CountryRank', { query: { where: { countryName: { $in: countries } } } });
    return Object.fromEntries(r.body.results.map((x) => [x.countryName, x.cumulativeScore]));
  };
  const start = await ranks();
  const pairs = await Promise.all(sides.map((s) => pairedMatch('Questions', s)));
  const scoreOf = (i) => [i % 7 === 0 ? 30 : 45, 30];
  const results = await Promise.all(pairs.flatMap(({ a, b, id }, i) => [
    run('setMyScore', { matchId: id, matchScore: String(scoreOf(i)[0]) }, a.token),
    run('setMyScore', { matchId: id, matchScore: String(scoreOf(i)[1]) }, b.token),
  ]));
  const expected = Object.fromEntries(countries.map((c) => [c, 0]));
  for (let i = 0; i < pairs.length; i++) {
    const statuses = [results[2 * i], results[2 * i + 1]].map((m) => m.gameStatus).filter(Boolean);
    assert.ok(statuses.length >= 1, `match ${i} is decided`);
    assert.ok(statuses.every((s) => s === (i % 7 === 0 ? 'tie' : 'player1')), `match ${i} has one verdict`);
    expected[sides[i][0]] += scoreOf(i)[0];
    expected[sides[i][1]] += scoreOf(i)[1];
  }
  const ids = pairs.flatMap(({ a, b }) => [a.id, b.id]);
  const users = await rest('GET', 'users', { master: true, query: { where: { objectId: { $in: ids } }, limit: '200' } });
  assert.equal(users.body.results.length, 120);
  for (const u of users.body.results) {
    assert.equal(u.gameStatus.wins + u.gameStatus.draws + u.gameStatus.losses, 1, `${u.objectId} counted once`);
    assert.ok(u.cumulativeScore === 30 || u.cumulativeScore === 45, 'no lost or doubled score');
  }
  const after = await ranks();
  for (const c of countries) assert.equal(after[c] - (start[c] || 0), expected[c], c);
});

test('amounts a stopped server left queued for the countries reach their totals, each once', async () => {
  const db = database();
  try {
    const country = `Queueland ${Date.now().toString(36)}`;
    const total = async () => {
      const r = await rest('GET', 'classes/CountryRank', { query: { where: { countryName: country } } });
      return r.body.results.length ? r.body.results[0].cumulativeScore : 0;
    };
    const settled = async (want) => {
      for (let i = 0; i < 60 && await total() !== want; i++) await new Promise((resolve) => { setTimeout(resolve, 100); });
      return total();
    };
    const queue = (matchId, score) => db.query(
      'INSERT INTO "CountryScoreDelta" ("matchId", "countryName", "score") VALUES ($1, $2, $3)', [matchId, country, score]);
    await queue('leftover1', 7);
    await queue('leftover2', 5.5);
    assert.equal(await settled(12.5), 12.5, 'a new country row with both amounts');
    await queue('leftover3', 3);
    assert.equal(await settled(15.5), 15.5, 'added to the existing row');
    const { rows } = await db.query('SELECT count(*)::int AS n FROM "CountryScoreDelta" WHERE "countryName" = $1', [country]);
    assert.equal(rows[0].n, 0, 'nothing stays queued');
  } finally {
    await db.end();
  }
});

test('a search never joins a wait older than the search limit and its margin; the server closes it', async () => {
  const db = database();
  try {
    const ageOf = (id, seconds) => db.query(
      `UPDATE "Match" SET "createdAt" = now() - make_interval(secs => $2) WHERE "objectId" = $1`, [id, seconds]);
    const limit = SEARCH_SECONDS + WAIT_MARGIN_SECONDS;
    const [old, recent, late] = [await newPlayer(), await newPlayer(), await newPlayer()];
    const dead = await run('joinRandomNewGame', { categoryName: 'IPL' }, old.token);
    await ageOf(dead.objectId, limit + 1);
    const mine = await run('joinRandomNewGame', { categoryName: 'IPL' }, recent.token);
    assert.equal(mine.isWaiting, true, 'the dead wait was not joined');
    assert.notEqual(mine.objectId, dead.objectId);
    const gone = await db.query('SELECT 1 FROM "Match" WHERE "objectId" = $1', [dead.objectId]);
    assert.equal(gone.rowCount, 0, 'the dead wait is closed');
    assert.equal(await run('matchOrDelete', { matchId: dead.objectId, isCancel: false }, old.token), undefined);
    // A wait within the limit is still joined.
    await ageOf(mine.objectId, limit - 5);
    const joined = await run('joinRandomNewGame', { categoryName: 'IPL' }, late.token);
    assert.equal(joined.objectId, mine.objectId);
    assert.equal(joined.player2.objectId, late.id);
  } finally {
    await db.end();
  }
});

test('a restart of Parse Server between the two submissions loses nothing', async () => {
  const { a, b, id } = await pairedMatch('IPL');
  await run('setMyScore', { matchId: id, matchScore: '33' }, a.token);
  backend('restart');
  const mine = await run('getMyMatches', { numberOfRecords: 10 }, b.token);
  assert.equal(mine.find((m) => m.objectId === id).player1Score, 33);
  const done = await run('setMyScore', { matchId: id, matchScore: '33' }, b.token);
  assert.equal(done.gameStatus, 'tie');
  const meA = await rest('GET', 'users/me', { token: a.token });
  assert.deepEqual(meA.body.gameStatus, { wins: 0, draws: 1, losses: 0 });
});
