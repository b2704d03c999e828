'use strict';
// Several Parse Server processes behind nginx (scripts/backend test --servers N): what one
// process learns, every other knows. The requests go to each process's own port.
const test = require('node:test');
const assert = require('node:assert/strict');
const { settings, rest, newPlayer, deviceToken } = require('./helpers');
const { authorize } = require('../lib/oauth1');

const servers = Number(process.env.WICKORA_SERVERS || 1);
const skip = servers < 2 && 'needs a world of several server processes';
const base = Number(settings.processPortBase || Number(settings.serverPort) + 2);
const processUrl = (i, p) => `http://${settings.serverHost}:${base + i}/${p}`;

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

async function onProcess(i, method, p, opts) {
  return rest(method, processUrl(i, `1/${p}`), opts);
}

test('a session ended on one process is refused by the others, whose cache held it', { skip }, async () => {
  const p = await newPlayer();
  for (let i = 0; i < servers; i++) assert.equal((await onProcess(i, 'POST', 'functions/ping', { body: {}, token: p.token })).status, 200);
  assert.equal((await onProcess(0, 'POST', 'logout', { body: {}, token: p.token })).status, 200);
  for (let i = 1; i < servers; i++) {
    // The word travels by NOTIFY; it arrives within moments, not at the cache's expiry.
    let r;
    for (let k = 0; k < 20; k++) {
      r = await onProcess(i, 'POST', 'functions/ping', { body: {}, token: p.token });
      if (r.status !== 200) break;
      await pause(25);
    }
    assert.equal(r.body && r.body.code, 209, `process ${i + 1} still accepts the ended session`);
  }
});

test('Twitter: a request token from one process is authorised on another; a nonce is spent on all', { skip }, async () => {
  const key = settings.twitterConsumerKey, secret = settings.twitterConsumerSecret;
  const sign = (i, method, p, extra) => {
    const url = processUrl(i, p);
    return { url, auth: authorize({ method, url, consumerKey: key, consumerSecret: secret, extra }) };
  };
  const first = sign(0, 'POST', 'twitter/oauth/request_token', { oauth_callback: settings.twitterCallbackUrl });
  const r = await fetch(first.url, { method: 'POST', headers: { Authorization: first.auth } });
  assert.equal(r.status, 200);
  const token = new URLSearchParams(await r.text()).get('oauth_token');
  const page = await fetch(processUrl(1, `twitter/oauth/authorize?oauth_token=${token}`));
  assert.equal(page.status, 200, 'the second process knows the token');

  // The same signed request (same nonce) sent to the other process is a replay. The host in
  // the signature differs per process, so the replay is signed for the other address with
  // the same nonce and timestamp.
  const nonce = `n${Date.now()}`;
  const ts = String(Math.floor(Date.now() / 1000));
  const again = (i) => {
    const s = sign(i, 'POST', 'twitter/oauth/request_token',
      { oauth_callback: settings.twitterCallbackUrl, oauth_nonce: nonce, oauth_timestamp: ts });
    return fetch(s.url, { method: 'POST', headers: { Authorization: s.auth } });
  };
  assert.equal((await again(0)).status, 200);
  const replay = await again(1);
  assert.equal(replay.status, 401);
  assert.match(JSON.stringify(await replay.json()), /nonce already used/);
});

test('a push made on one process reaches a long poll held by another', { skip }, async () => {
  const token = deviceToken();
  const friend = await newPlayer({ fields: { userDevice: 'android', deviceToken: token } });
  const me = await newPlayer();
  const polled = fetch(processUrl(1, `push-relay/poll?token=${token}&timeout=30`)).then((r) => r.json());
  await pause(300); // the poll is waiting on the second process
  const added = await onProcess(0, 'POST', 'functions/addFriend', { body: { friendId: friend.id }, token: me.token });
  assert.equal(added.status, 200);
  const pushes = await polled;
  assert.deepEqual(pushes.map((p) => p.custom.condition), ['friend']);
});
