'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest, newPlayer } = require('./helpers');

test('sign-up and log-in answer the error codes the client relies on', async () => {
  const a = await newPlayer();
  const cases = [
    ['taken user name', { username: a.username, password: 'x', email: 'fresh1@example.com' }, 202],
    ['taken e-mail', { username: `${a.username}x`, password: 'x', email: `${a.username}@example.com` }, 203],
    ['bad e-mail', { username: `${a.username}y`, password: 'x', email: 'not an e-mail' }, 125],
  ];
  for (const [what, body, code] of cases) {
    const r = await rest('POST', 'users', { body });
    assert.equal(r.status, 400, what);
    assert.equal(r.body.code, code, what);
  }
  const bad = await rest('GET', 'login', { query: { username: a.username, password: 'wrong' } });
  assert.equal(bad.body.code, 101);
  const good = await rest('GET', 'login', { query: { username: a.username, password: 'secret pw&1' } });
  assert.equal(good.status, 200);
  assert.ok(good.body.sessionToken);
});

test('rule fields cannot be written by a client and isAgent is always stored', async () => {
  const cheat = await newPlayer({ fields: { cumulativeScore: 5000, isAgent: true, friends: ['abc'], gameStatus: { wins: 99 } } });
  const me = await rest('GET', 'users/me', { token: cheat.token });
  assert.equal(me.body.cumulativeScore, 0);
  assert.equal(me.body.isAgent, false);
  assert.deepEqual(me.body.friends, []);
  assert.deepEqual(me.body.gameStatus, { wins: 0, draws: 0, losses: 0 });
  const upd = await rest('PUT', `users/${cheat.id}`, { token: cheat.token, body: { cumulativeScore: 777, name: 'Renamed' } });
  assert.equal(upd.status, 200);
  const after = await rest('GET', 'users/me', { token: cheat.token });
  assert.equal(after.body.cumulativeScore, 0);
  assert.equal(after.body.name, 'Renamed');
});

test('another user never sees private fields, the owner does', async () => {
  const owner = await newPlayer({
    fields: { userDevice: 'android', deviceToken: 'abcdef123456', installationId: 'inst1', facebook_id: '100000000000001', twitter_id: '42' },
  });
  const other = await newPlayer();
  const seen = await rest('GET', `users/${owner.id}`, { token: other.token });
  assert.equal(seen.status, 200);
  const privateKeys = ['email', 'authData', 'deviceToken', 'installationId', 'userDevice', 'friends', 'facebook_id', 'twitter_id'];
  for (const k of privateKeys) assert.equal(seen.body[k], undefined, k);
  const listed = await rest('GET', 'users', { query: { where: { objectId: owner.id } } });
  for (const k of privateKeys) assert.equal(listed.body.results[0][k], undefined, k);
  const own = await rest('GET', 'users/me', { token: owner.token });
  assert.equal(own.body.deviceToken, 'abcdef123456');
  assert.equal(own.body.installationId, 'inst1');
  assert.equal(own.body.facebook_id, '100000000000001');
  assert.equal(own.body.twitter_id, '42');
});

test('picture records are stored and read back with their name and address', async () => {
  const p = await newPlayer({ fields: { image: { __type: 'Object', userType: 'Parse', name: 'a.png', url: 'http://127.0.0.1/a.png' } } });
  const upload = await fetch(new URL('files/userPicture.png', require('./helpers').settings.backendEndpoint), {
    method: 'POST', body: Buffer.from('89504e47', 'hex'),
    headers: { 'X-Parse-Application-Id': require('./helpers').settings.applicationId, 'X-Parse-REST-API-Key': require('./helpers').settings.restApiKey, 'Content-Type': 'image/png' },
  });
  assert.equal(upload.status, 201, 'public upload without a session');
  const file = await upload.json();
  const put = await rest('PUT', `users/${p.id}`, { token: p.token, body: { photoTag: 1, image: { __type: 'Object', userType: 'Parse', name: file.name, url: file.url } } });
  assert.equal(put.status, 200);
  const me = await rest('GET', 'users/me', { token: p.token });
  assert.equal(me.body.image.url, file.url);
  assert.equal(me.body.image.name, file.name);
});

test('class permissions: matches and questions closed, country ranks read-only', async () => {
  const p = await newPlayer();
  for (const cls of ['Match', 'Questions', 'IPL']) {
    const r = await rest('GET', `classes/${cls}`, { token: p.token });
    assert.equal(r.status >= 400, true, cls);
    const w = await rest('POST', `classes/${cls}`, { token: p.token, body: { isCurrent: 'true' } });
    assert.equal(w.status >= 400, true, cls);
  }
  const read = await rest('GET', 'classes/CountryRank', { query: { limit: '10', order: '-cumulativeScore' } });
  assert.equal(read.status, 200);
  const write = await rest('POST', 'classes/CountryRank', { token: p.token, body: { countryName: 'India', cumulativeScore: 1e9 } });
  assert.equal(write.status >= 400, true);
});

test('the player ranking query leaves agents out', async () => {
  const r = await rest('GET', 'users', { query: { where: { isAgent: { $in: [false, null] } }, limit: '1000', order: '-cumulativeScore' } });
  assert.equal(r.status, 200);
  assert.ok(r.body.results.length > 0);
  assert.ok(r.body.results.every((u) => u.isAgent !== true));
  const agents = await rest('GET', 'users', { query: { where: { isAgent: true } } });
  assert.ok(agents.body.results.length > 0, 'agents exist and are public');
});
