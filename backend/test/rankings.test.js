'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest, run, newPlayer, backend, database } = require('./helpers');
const { tallyOff } = require('../bench/load');
const { FOLD_LOCK } = require('../lib/matchSql');

async function decided(scoreA, scoreB, countries = ['Chad', 'Peru']) {
  const a = await newPlayer({ countryName: countries[0] });
  const b = await newPlayer({ countryName: countries[1] });
  const m = await run('createChallengeMatch', { categoryName: 'Questions', player2Id: b.id }, a.token);
  await run('joinChallengeMatch', { matchId: m.objectId }, b.token);
  await run('setMyScore', { matchId: m.objectId, matchScore: String(scoreA) }, a.token);
  await run('setMyScore', { matchId: m.objectId, matchScore: String(scoreB) }, b.token);
  return { a, b };
}

// The board as the client reads it, whole: every entry in score order.
async function board(path, where) {
  const r = await rest('GET', path, { query: { order: '-cumulativeScore', limit: '1000', ...(where ? { where } : {}) } });
  assert.equal(r.status, 200);
  return r.body.results;
}

// The rank the board itself gives an entry: 1 + the entries with a higher total.
const rankIn = (rows, total) => rows.filter((x) => (x.cumulativeScore || 0) > total).length + 1;

// A second match between the same two players, so totals cross a band of 100 points.
async function rematch(a, b, scoreA, scoreB) {
  const m = await run('createChallengeMatch', { categoryName: 'IPL', player2Id: b.id }, a.token);
  await run('joinChallengeMatch', { matchId: m.objectId }, b.token);
  await run('setMyScore', { matchId: m.objectId, matchScore: String(scoreA) }, a.token);
  await run('setMyScore', { matchId: m.objectId, matchScore: String(scoreB) }, b.token);
}

test('own ranks agree with both boards, equal totals share a rank, and survive a restart', async () => {
  const { a, b } = await decided(61, 37);
  const { a: c, b: d } = await decided(44, 44, ['Chad', 'Chad']);
  const { a: e, b: f } = await decided(70.5, 0.25);
  await rematch(e, f, 45.25, 0.5);
  const totals = [[a, 61], [b, 37], [c, 44], [d, 44], [e, 115.75], [f, 0.75]];
  const checkPlayers = async () => {
    const players = await board('users', { isAgent: { $in: [false, null] } });
    assert.ok(players.every((u) => u.isAgent !== true));
    for (const [p, total] of totals) {
      const { rank } = await run('getMyRank', { board: 'users' }, p.token);
      assert.equal(rank, rankIn(players, total), `player with ${total}`);
      assert.equal(players[rank - 1].cumulativeScore, total);
    }
  };
  await checkPlayers();
  assert.equal((await run('getMyRank', { board: 'users' }, c.token)).rank, (await run('getMyRank', { board: 'users' }, d.token)).rank);
  // The tally is made again from the players' totals at start-up, to the same ranks.
  backend('restart');
  await checkPlayers();

  const countries = await board('classes/CountryRank');
  for (const [p, name] of [[a, 'Chad'], [b, 'Peru']]) {
    const total = countries.find((x) => x.countryName === name).cumulativeScore;
    assert.equal((await run('getMyRank', { board: 'CountryRank' }, p.token)).rank, rankIn(countries, total), name);
  }
});

test('the player board never lists an agent, even when the client leaves out the filter', async () => {
  const agents = await rest('GET', 'users', { query: { where: { isAgent: true }, limit: '20' } });
  assert.ok(agents.body.results.length > 0, 'the seed has agents');
  const unfiltered = await board('users');
  assert.ok(unfiltered.length > 0);
  assert.ok(unfiltered.every((u) => u.isAgent !== true));
});

test('a player without a ranked country has no country rank; the board is checked', async () => {
  const none = await newPlayer({ countryName: 'None' });
  assert.deepEqual(await run('getMyRank', { board: 'CountryRank' }, none.token), { rank: null });
  assert.ok((await run('getMyRank', { board: 'users' }, none.token)).rank >= 1);
  await assert.rejects(run('getMyRank', { board: 'Match' }, none.token), (e) => e.code === 141);
  await assert.rejects(run('getMyRank', { board: 'users' }), (e) => e.code === 141);
});

test('decisions at the same moment, most in the same tally rows, keep the tally equal to the totals', async () => {
  const db = database();
  try {
    // Fresh players all start at 0, so every decision moves players into the same few rows.
    await Promise.all(Array.from({ length: 30 }, (_, i) => decided(20 + (i % 7), 30 - (i % 5), ['Chad', 'Peru'])));
    for (let i = 0; i < 40; i++) {
      const { rows } = await db.query('SELECT count(*)::int AS n FROM "ScoreTallyDelta"');
      if (rows[0].n === 0) break;
      await new Promise((resolve) => { setTimeout(resolve, 50); });
    }
    assert.deepEqual(await tallyOff(db), []);
    const { rows } = await db.query('SELECT count(*)::int AS n FROM "ScoreTallyDelta"');
    assert.equal(rows[0].n, 0, 'every answer came after its amounts were folded');
  } finally {
    await db.end();
  }
});

test('an own rank counts a decision whose tally amounts are still queued, and the fold adds them once', async () => {
  const db = database();
  const holder = await db.connect();
  const band = 1e9; // above every real total
  try {
    const me = await newPlayer();
    const before = (await run('getMyRank', { board: 'users' }, me.token)).rank;
    // Holding the fold's lock keeps the amounts queued, as between a decision and its fold.
    await holder.query('SELECT pg_advisory_lock($1)', [FOLD_LOCK]);
    await db.query(`INSERT INTO "ScoreTallyDelta" ("matchId", "level", "bucket", "players") VALUES ('queued-test', 1, $1, 1)`, [band]);
    assert.equal((await run('getMyRank', { board: 'users' }, me.token)).rank, before + 1, 'queued, not yet folded');
    await holder.query('SELECT pg_advisory_unlock($1)', [FOLD_LOCK]);
    let folded = [];
    for (let i = 0; i < 60 && !folded.length; i++) {
      await new Promise((resolve) => { setTimeout(resolve, 100); });
      ({ rows: folded } = await db.query('SELECT "players" FROM "ScoreTally" WHERE "level" = 1 AND "bucket" = $1', [band]));
    }
    assert.deepEqual(folded, [{ players: 1 }], 'the sweep folded it, once');
    assert.equal((await run('getMyRank', { board: 'users' }, me.token)).rank, before + 1);
  } finally {
    await holder.query('SELECT pg_advisory_unlock_all()').catch(() => {});
    holder.release();
    await db.query('DELETE FROM "ScoreTallyDelta" WHERE "matchId" = \'queued-test\'');
    await db.query('DELETE FROM "ScoreTally" WHERE "level" = 1 AND "bucket" = $1', [band]);
    await db.end();
  }
});

test('a decision whose fold cannot run stands and is answered; its amounts reach the totals once, later', async () => {
  const db = database();
  const holder = await db.connect();
  const countries = ['Tonga', 'Samoa'];
  const totalOf = async (name) => ((await board('classes/CountryRank')).find((x) => x.countryName === name) || {}).cumulativeScore || 0;
  try {
    const before = await Promise.all(countries.map(totalOf));
    const a = await newPlayer({ countryName: countries[0] });
    const b = await newPlayer({ countryName: countries[1] });
    const m = await run('createChallengeMatch', { categoryName: 'Questions', player2Id: b.id }, a.token);
    await run('joinChallengeMatch', { matchId: m.objectId }, b.token);
    await run('setMyScore', { matchId: m.objectId, matchScore: '31.5' }, a.token);
    // Another transaction holding a country's row makes the decision's fold give up waiting.
    await holder.query('BEGIN');
    await holder.query(`INSERT INTO "CountryRank" ("objectId", "countryName", "cumulativeScore") VALUES ('heldTonga', $1, 0)
      ON CONFLICT ("countryName") DO UPDATE SET "updatedAt" = now()`, [countries[0]]);
    const decided = await run('setMyScore', { matchId: m.objectId, matchScore: '12' }, b.token);
    assert.equal(decided.gameStatus, 'player1');
    const { rows } = await db.query('SELECT count(*)::int AS n FROM "CountryScoreDelta" WHERE "matchId" = $1', [m.objectId]);
    assert.equal(rows[0].n, 2, 'both amounts wait in the queue');
    await holder.query('ROLLBACK');
    let after = [];
    for (let i = 0; i < 60; i++) {
      after = await Promise.all(countries.map(totalOf));
      if (after[0] !== before[0] && after[1] !== before[1]) break;
      await new Promise((resolve) => { setTimeout(resolve, 100); });
    }
    assert.deepEqual(after, [before[0] + 31.5, before[1] + 12], 'the sweep added each amount once');
    assert.equal((await run('setMyScore', { matchId: m.objectId, matchScore: '12' }, b.token)).gameStatus, 'player1');
  } finally {
    await holder.query('ROLLBACK').catch(() => {});
    holder.release();
    await db.end();
  }
});
