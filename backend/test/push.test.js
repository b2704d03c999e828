'use strict';
// The push relay's queue: pushes held for a device outlive a restart of Parse Server and are
// handed out once; the challenge moves that no other test pushes reach the other player only.
const test = require('node:test');
const assert = require('node:assert/strict');
const { run, newPlayer, poll, deviceToken, backend } = require('./helpers');

async function androidPlayer(name) {
  const token = deviceToken();
  const p = await newPlayer({ name, fields: { userDevice: 'android', deviceToken: token } });
  return { ...p, device: token };
}

test('a push not yet polled survives a restart of Parse Server and is delivered once', async () => {
  const a = await androidPlayer('Restart Sender');
  const b = await androidPlayer('Restart Receiver');
  const m = await run('createChallengeMatch', { categoryName: 'IPL', player2Id: b.id }, a.token);
  backend('restart');
  const got = await poll(b.device, 5);
  assert.deepEqual(got.map((p) => [p.custom.condition, p.custom.matchId]), [['ChallengeCreated', m.objectId]]);
  assert.deepEqual(await poll(b.device, 0), [], 'taken once');
});

test('two polls at once share the held pushes: none is handed out twice', async () => {
  const a = await androidPlayer('Race Sender');
  const friends = [];
  for (let i = 0; i < 3; i += 1) friends.push(await newPlayer({ name: `Race Friend ${i}` }));
  // Each friend challenges A and plays at once: two pushes per friend wait for A's device.
  for (const f of friends) {
    const m = await run('createChallengeMatch', { categoryName: 'Questions', player2Id: a.id }, f.token);
    await run('setMyScore', { matchId: m.objectId, matchScore: '10' }, f.token);
  }
  const [one, two] = await Promise.all([poll(a.device, 0), poll(a.device, 0)]);
  const all = [...one, ...two].map((p) => `${p.custom.condition} ${p.custom.matchId}`);
  assert.equal(all.length, 6);
  assert.equal(new Set(all).size, 6);
});

test('rejecting and reminding push to the challenger or the friend only', async () => {
  const cases = [
    { move: 'reject', to: 'challenger', condition: 'MatchRejected', alert: /Reject Friend has rejected your challenge/ },
    { move: 'remind', to: 'friend', condition: 'Panding Game', alert: /Reject Challenger is waiting for you/ },
  ];
  for (const c of cases) {
    const challenger = await androidPlayer('Reject Challenger');
    const friend = await androidPlayer('Reject Friend');
    const m = await run('createChallengeMatch', { categoryName: 'IPL', player2Id: friend.id }, challenger.token);
    await poll(friend.device, 5); // the ChallengeCreated push
    if (c.move === 'reject') await run('deleteMatch', { matchId: m.objectId, tMatches: 1 }, friend.token);
    else assert.equal(await run('createChallengeMatch', { categoryName: 'IPL', player2Id: friend.id }, challenger.token), 'reminderSend');
    const target = c.to === 'challenger' ? challenger : friend;
    const other = c.to === 'challenger' ? friend : challenger;
    const got = await poll(target.device, 5);
    assert.deepEqual(got.map((p) => p.custom.condition), [c.condition], c.move);
    assert.equal(got[0].custom.matchId, m.objectId, c.move);
    assert.match(got[0].alert, c.alert);
    assert.deepEqual(await poll(other.device, 0), [], `${c.move}: nothing for the mover`);
  }
});
