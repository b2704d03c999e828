'use strict';
// What a client may not do with records that are not its own: roles, subqueries on private
// user fields, and other devices' installations.
const test = require('node:test');
const assert = require('node:assert/strict');
const { rest, run, newPlayer, deviceToken } = require('./helpers');

test('clients cannot create roles, signed in or not', async () => {
  const p = await newPlayer();
  for (const token of [p.token, undefined]) {
    const r = await rest('POST', 'roles', { token, body: { name: `admins${Date.now()}`, ACL: { '*': { read: true } } } });
    assert.equal(r.status, 400);
    assert.equal(r.body.code, 119);
  }
});

test('a subquery on a private user field is refused like any query on it', async () => {
  const p = await newPlayer();
  const onEmail = (op) => ({ username: { [op]: { query: { className: '_User', where: {} }, key: 'email' } } });
  const cases = [
    ['where on the field', { email: `${p.username}@example.com` }],
    ['$select', onEmail('$select')],
    ['$dontSelect', onEmail('$dontSelect')],
    ['nested in $or', { $or: [onEmail('$select')] }],
    ['on a dotted key', { username: { $select: { query: { className: '_User', where: {} }, key: 'authData.facebook' } } }],
  ];
  for (const [what, where] of cases) {
    const r = await rest('GET', 'users', { token: p.token, query: { where } });
    assert.equal(r.status, 400, what);
    assert.deepEqual(r.body, { code: 119, error: 'Permission denied' }, what);
  }
  // The same query on a public field still answers.
  const ok = await rest('GET', 'users', {
    token: p.token, query: { where: { username: { $select: { query: { className: '_User', where: { objectId: p.id } }, key: 'username' } } } },
  });
  assert.equal(ok.status, 200);
  assert.deepEqual(ok.body.results.map((u) => u.objectId), [p.id]);
});

test("a device registering a token already known learns that installation's id, as a new one does", async () => {
  const token = deviceToken();
  const first = await rest('POST', 'installations', { body: { deviceType: 'ios', deviceToken: token, channels: ['push'] } });
  assert.equal(first.status, 201);
  const again = await rest('POST', 'installations', { body: { deviceType: 'ios', deviceToken: token, channels: ['push'] } });
  assert.equal(again.status, 200);
  assert.equal(again.body.objectId, first.body.objectId);
  const p = await newPlayer();
  const bind = await rest('PUT', `installations/${again.body.objectId}`, { body: { pushId: p.id }, token: p.token });
  assert.equal(bind.status, 200, 'the reinstalled device binds its player');
});

test('an installation is read by nobody and changed only by its player or one signing in on it', async () => {
  const a = await newPlayer();
  const b = await newPlayer();
  const created = await rest('POST', 'installations', { body: { deviceType: 'ios', deviceToken: deviceToken() } });
  const path = `installations/${created.body.objectId}`;
  const put = (body, token) => rest('PUT', path, { body, token });
  assert.equal((await put({ badge: 0 })).status, 200, 'an unbound device resets its badge');
  assert.equal((await put({ pushId: a.id }, a.token)).status, 200, 'bound on sign-in');
  for (const token of [undefined, b.token]) {
    const read = await rest('GET', path, { token });
    assert.equal(read.status, 400, 'nobody reads an installation back');
    assert.equal((await put({ pushId: null }, token)).body.code, 141, 'a stranger cannot unbind it');
    assert.equal((await put({ badge: 3 }, token)).body.code, 141, 'nor change it');
  }
  assert.equal((await put({ badge: 0 }, a.token)).status, 200, 'its player can');
  assert.equal((await put({ pushId: b.id }, b.token)).status, 200, 'a player signing in on the device takes it over');
  // Sign-out: the rules unbind it with the session, then the device clears it without one.
  assert.equal(await run('signOutUser', { installationId: created.body.objectId }, b.token), true);
  assert.equal((await put({ pushId: null })).status, 200);
  const stored = await rest('GET', path, { master: true });
  assert.equal(stored.body.pushId, undefined);
});
