'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest, run, newPlayer, backend } = require('./helpers');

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
