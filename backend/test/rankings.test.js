'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest, run, newPlayer } = require('./helpers');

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

test('own ranks agree with both boards, equal totals share a rank', async () => {
  const { a, b } = await decided(61, 37);
  const { a: c, b: d } = await decided(44, 44, ['Chad', 'Chad']);
  const players = await board('users', { isAgent: { $in: [false, null] } });
  assert.ok(players.every((u) => u.isAgent !== true));
  for (const [p, total] of [[a, 61], [b, 37], [c, 44], [d, 44]]) {
    const { rank } = await run('getMyRank', { board: 'users' }, p.token);
    assert.equal(rank, rankIn(players, total), `player with ${total}`);
    assert.equal(players[rank - 1].cumulativeScore, total);
  }
  assert.equal((await run('getMyRank', { board: 'users' }, c.token)).rank, (await run('getMyRank', { board: 'users' }, d.token)).rank);

  const countries = await board('classes/CountryRank');
  for (const [p, name] of [[a, 'Chad'], [b, 'Peru']]) {
    const total = countries.find((x) => x.countryName === name).cumulativeScore;
    assert.equal((await run('getMyRank', { board: 'CountryRank' }, p.token)).rank, rankIn(countries, total), name);
  }
});

test('a player without a ranked country has no country rank; the board is checked', async () => {
  const none = await newPlayer({ countryName: 'None' });
  assert.deepEqual(await run('getMyRank', { board: 'CountryRank' }, none.token), { rank: null });
  assert.ok((await run('getMyRank', { board: 'users' }, none.token)).rank >= 1);
  await assert.rejects(run('getMyRank', { board: 'Match' }, none.token), (e) => e.code === 141);
  await assert.rejects(run('getMyRank', { board: 'users' }), (e) => e.code === 141);
});
