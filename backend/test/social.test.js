'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { settings, rest, run, newPlayer, poll, deviceToken, database } = require('./helpers');
const { MAX_FRIENDS } = require('../cloud/friends');
const { authorize } = require('../lib/oauth1');

test('friends: add, list, delete, and no friendship with oneself or agents', async () => {
  const a = await newPlayer({ name: 'Alpha Friend' });
  const b = await newPlayer({ name: 'Bravo Friend' });
  assert.equal(await run('addFriend', { friendId: b.id }, a.token), true);
  assert.equal(await run('addFriend', { friendId: b.id }, a.token), true, 'adding twice is harmless');
  const list = await run('getMyFriends', { numberOfUser: 10 }, a.token);
  assert.deepEqual(list.map((u) => u.objectId), [b.id]);
  assert.equal(list[0].email, undefined);
  await assert.rejects(run('addFriend', { friendId: a.id }, a.token), (e) => e.code === 141);
  const agents = await rest('GET', 'users', { query: { where: { isAgent: true }, limit: '1' } });
  await assert.rejects(run('addFriend', { friendId: agents.body.results[0].objectId }, a.token), (e) => e.code === 141);
  assert.equal(await run('deleteFriend', { friendId: b.id }, a.token), true);
  assert.deepEqual(await run('getMyFriends', { numberOfUser: 10 }, a.token), []);
  const me = await rest('GET', 'users/me', { token: a.token });
  assert.deepEqual(me.body.friends, []);
});

// Players no client could make in such numbers: bare rows straight into the database. The
// caller removes them with dropFillers.
async function addFillers(db, count) {
  const tag = Math.random().toString(36).slice(2, 10);
  const ids = Array.from({ length: count }, (_, i) => `fill${tag}${i}`);
  await db.query(
    `INSERT INTO "_User" ("objectId", "username", "createdAt", "updatedAt", "cumulativeScore", "isAgent", "friends")
     SELECT id, id, now(), now(), 0, false, '[]'::jsonb FROM unnest($1::text[]) AS id`, [ids]);
  return ids;
}

async function dropFillers(db, ids) {
  await db.query('DELETE FROM "_User" WHERE "objectId" = ANY($1::text[])', [ids]);
}

async function friendsOf(db, id) {
  const { rows } = await db.query('SELECT "friends" FROM "_User" WHERE "objectId" = $1', [id]);
  return rows[0].friends;
}

test('a friends list stops at the one limit that getMyFriends lists, and only existing players join it', async () => {
  const a = await newPlayer({ name: 'Limit Keeper' });
  const [b, c] = [await newPlayer(), await newPlayer()];
  await assert.rejects(run('addFriend', { friendId: 'noSuchUser1' }, a.token), (e) => e.code === 141 && /does not exist/.test(e.message));
  // Filling the list to one short of the limit through the database: no client could.
  const db = database();
  const fillers = await addFillers(db, MAX_FRIENDS - 1);
  try {
    await db.query('UPDATE "_User" SET "friends" = $2::jsonb WHERE "objectId" = $1', [a.id, JSON.stringify(fillers)]);
    assert.equal(await run('addFriend', { friendId: b.id }, a.token), true, 'the last place');
    await assert.rejects(run('addFriend', { friendId: c.id }, a.token), (e) => e.code === 141 && e.message.includes(`${MAX_FRIENDS} friends`));
    assert.equal(await run('addFriend', { friendId: b.id }, a.token), true, 'a friend already listed is no new one');
    const listed = (await run('getMyFriends', { numberOfUser: 10 }, a.token)).map((u) => u.objectId);
    assert.equal(listed.length, MAX_FRIENDS);
    assert.ok(listed.includes(b.id) && !listed.includes(c.id));
    const me = await rest('GET', 'users/me', { token: a.token });
    assert.equal(me.body.friends.length, MAX_FRIENDS);
  } finally {
    await dropFillers(db, fillers);
    await db.end();
  }
});

test('a deleted account leaves every friends list and frees its place under the limit', async () => {
  const [a, other, gone, late] = [await newPlayer(), await newPlayer(), await newPlayer(), await newPlayer()];
  const db = database();
  const fillers = await addFillers(db, MAX_FRIENDS - 1);
  try {
    await db.query('UPDATE "_User" SET "friends" = $2::jsonb WHERE "objectId" = $1', [a.id, JSON.stringify(fillers)]);
    assert.equal(await run('addFriend', { friendId: gone.id }, a.token), true);
    assert.equal(await run('addFriend', { friendId: gone.id }, other.token), true);
    await assert.rejects(run('addFriend', { friendId: late.id }, a.token), (e) => e.code === 141);

    const removed = await rest('DELETE', `users/${gone.id}`, { token: gone.token });
    assert.equal(removed.status, 200, JSON.stringify(removed.body));
    assert.ok(!(await friendsOf(db, a.id)).includes(gone.id));
    assert.deepEqual(await friendsOf(db, other.id), []);
    assert.equal(await run('addFriend', { friendId: late.id }, a.token), true, 'the freed place');
    assert.equal((await friendsOf(db, a.id)).length, MAX_FRIENDS);

    // Ids left behind by deletions from before this rule count for nothing and go with the next add.
    const leftBehind = ['goneLongAgo1', 'goneLongAgo2'];
    await db.query('UPDATE "_User" SET "friends" = $2::jsonb WHERE "objectId" = $1',
      [a.id, JSON.stringify([leftBehind[0], ...fillers, leftBehind[1]])]);
    assert.equal(await run('addFriend', { friendId: late.id }, a.token), true);
    assert.deepEqual(await friendsOf(db, a.id), [...fillers, late.id], 'living friends in their order, then the new one');
  } finally {
    await dropFillers(db, fillers);
    await db.end();
  }
});

test('searchUser matches names as plain text, case-insensitively, never the caller or agents', async () => {
  // A mark of this run only: other players' random name tags may hold any two letters, and the
  // answer is one page, so a short query could leave the target off it.
  const mark = `Zq${Math.random().toString(36).slice(2, 8)}`;
  const me = await newPlayer({ name: `Searcher ${mark}` });
  const target = await newPlayer({ name: `${mark}.Star (100%)` });
  const lower = mark.toLowerCase();
  const cases = [
    [`${lower}.star`, [target.id]], [`${mark.toUpperCase()}.STAR (100%)`, [target.id]], [lower, [target.id]], ['.*', []],
    ['100_', []], [`${lower}.star (`, [target.id]],
    [target.username.toUpperCase(), [target.id]], ['Rohan Mehta', []],
  ];
  for (const [q, want] of cases) {
    const found = (await run('searchUser', { searchQuery: q }, me.token)).map((u) => u.objectId);
    assert.deepEqual(found.filter((id) => id === target.id || id === me.id).sort(), want, q);
  }
  const byAgentName = await run('searchUser', { searchQuery: 'Rohan' }, me.token);
  assert.ok(byAgentName.every((u) => u.isAgent !== true));
});

test('match pushes reach exactly the other player\'s device, Android and Apple alike', async () => {
  const androidToken = deviceToken();
  const appleToken = deviceToken();
  const strangerToken = deviceToken();
  const a = await newPlayer({ name: 'Droid Player', fields: { userDevice: 'android', deviceToken: androidToken } });
  const b = await newPlayer({ name: 'Apple Player' });
  const inst = await rest('POST', 'installations', { body: { deviceType: 'ios', deviceToken: appleToken, channels: ['push'] } });
  assert.equal(inst.status, 201);
  const bind = await rest('PUT', `installations/${inst.body.objectId}`, { token: b.token, body: { pushId: b.id } });
  assert.equal(bind.status, 200);
  const hijack = await rest('PUT', `installations/${inst.body.objectId}`, { token: a.token, body: { pushId: b.id } });
  assert.equal(hijack.body.code, 141, 'a device cannot be bound to someone else');

  const m = await run('createChallengeMatch', { categoryName: 'IPL', player2Id: b.id }, a.token);
  const toB = await poll(appleToken, 5);
  assert.equal(toB.length, 1);
  assert.equal(toB[0].custom.condition, 'ChallengeCreated');
  assert.equal(toB[0].custom.matchId, m.objectId);
  assert.equal(toB[0].custom.categoryName, 'IPL');
  assert.match(toB[0].alert, /Droid Player/);
  assert.deepEqual(await poll(androidToken, 0), [], 'the sender gets nothing');

  await run('joinChallengeMatch', { matchId: m.objectId }, b.token);
  const toA = await poll(androidToken, 5);
  assert.deepEqual(toA.map((p) => p.custom.condition), ['ChallengeJoined']);
  await run('setMyScore', { matchId: m.objectId, matchScore: '20' }, b.token);
  assert.deepEqual((await poll(androidToken, 5)).map((p) => p.custom.condition), ['MatchScore']);
  await run('setMyScore', { matchId: m.objectId, matchScore: '25' }, a.token);
  const done = await poll(appleToken, 5);
  assert.deepEqual(done.map((p) => p.custom.condition), ['MatchCompleted']);
  assert.deepEqual(await poll(strangerToken, 0), []);

  // Signing out unbinds the device: later pushes for that player go nowhere.
  assert.equal(await run('signOutUser', { installationId: inst.body.objectId }, b.token), true);
  await run('createChallengeMatch', { categoryName: 'IPL', player2Id: b.id }, a.token);
  assert.deepEqual(await poll(appleToken, 1), []);
});

test('a device token moves with the account last signed in on it', async () => {
  const shared = deviceToken();
  const first = await newPlayer({ fields: { userDevice: 'android', deviceToken: shared } });
  const second = await newPlayer({ fields: { userDevice: 'android', deviceToken: shared } });
  const friend = await newPlayer();
  await run('createChallengeMatch', { categoryName: 'Questions', player2Id: first.id }, friend.token);
  assert.deepEqual(await poll(shared, 1), [], 'pushes for the earlier account no longer reach this device');
  await run('createChallengeMatch', { categoryName: 'Questions', player2Id: second.id }, friend.token);
  assert.equal((await poll(shared, 5)).length, 1);
});

test('MatchJoined reaches the waiting player; a long poll wakes when it arrives', async () => {
  const token = deviceToken();
  const waiter = await newPlayer({ fields: { userDevice: 'android', deviceToken: token } });
  const joiner = await newPlayer({ name: 'Quick Joiner' });
  const w = await run('joinRandomNewGame', { categoryName: 'Questions' }, waiter.token);
  const pending = poll(token, 10);
  const j = await run('joinRandomNewGame', { categoryName: 'Questions' }, joiner.token);
  assert.equal(j.objectId, w.objectId);
  const got = await pending;
  assert.equal(got[0].custom.condition, 'MatchJoined');
  assert.equal(got[0].custom.matchId, w.objectId);
});

test('Facebook stand-in: a test person logs in and signs up on the backend', async () => {
  const fb = settings.facebookUrl;
  const person = `Ada ${Date.now().toString(36)}`;
  const refused = await fetch(`${fb}dialog/test_login?client_id=1234&name=Eve`);
  assert.equal(refused.status, 400);
  const login = await (await fetch(`${fb}dialog/test_login?client_id=${settings.facebookAppId}&name=${encodeURIComponent(person)}`)).json();
  const me = await (await fetch(`${fb}me`, { headers: { Authorization: `Bearer ${login.access_token}` } })).json();
  assert.equal(me.name, person);
  assert.ok(me.id && me.updated_time);
  const body = (token, id = me.id) => ({
    facebook_id: id, name: me.name, photoTag: 0, cumulativeScore: 0, multiplier: [], countryName: 'India',
    randomLimits: { lower: 1, upper: 10, pUpper: 5 },
    image: { __type: 'Object', userType: 'Facebook', name: id, url: `${fb}${id}/picture?type=large` },
    authData: { facebook: { id, access_token: token, expiration_date: '2030-01-30T13:06:11.000Z' } },
  });
  const signUp = await rest('POST', 'users', { body: body(login.access_token) });
  assert.equal(signUp.status, 201);
  const again = await rest('POST', 'users', { body: body(login.access_token) });
  assert.equal(again.status, 200);
  assert.equal(again.body.objectId, signUp.body.objectId);
  const forged = await rest('POST', 'users', { body: body(`${login.access_token}x`) });
  assert.ok(forged.status >= 400);
  const other = await rest('POST', 'users', { body: body(login.access_token, '999999999999999') });
  assert.ok(other.status >= 400, 'a token for one person does not log in another');
  const pic = await fetch(`${fb}${me.id}/picture?type=large`);
  assert.equal(pic.headers.get('content-type'), 'image/png');
});

test('Twitter stand-in: OAuth 1.0a web log-in, timeline, backend sign-in, bad signatures refused', async () => {
  const tw = settings.twitterUrl;
  const screen = `b_${Date.now().toString(36)}`;
  const key = settings.twitterConsumerKey, secret = settings.twitterConsumerSecret;
  const post = (url, auth) => fetch(url, { method: 'POST', headers: { Authorization: auth } });
  const rtUrl = `${tw}oauth/request_token`;
  const badSig = await post(rtUrl, authorize({ method: 'POST', url: rtUrl, consumerKey: key, consumerSecret: 'wrong', extra: { oauth_callback: settings.twitterCallbackUrl } }));
  assert.equal(badSig.status, 401);
  const rt = new URLSearchParams(await (await post(rtUrl, authorize({
    method: 'POST', url: rtUrl, consumerKey: key, consumerSecret: secret, extra: { oauth_callback: settings.twitterCallbackUrl },
  }))).text());
  assert.equal(rt.get('oauth_callback_confirmed'), 'true');
  const page = await (await fetch(`${tw}oauth/authorize?oauth_token=${rt.get('oauth_token')}`)).text();
  assert.match(page, /Authorise app/);
  assert.match(page, /Cancel/);
  const deny = await fetch(`${tw}oauth/authorize/decide?oauth_token=${rt.get('oauth_token')}&action=deny`, { redirect: 'manual' });
  assert.ok(deny.headers.get('location').startsWith(`${settings.twitterCallbackUrl}?denied=`));

  const rt2 = new URLSearchParams(await (await post(rtUrl, authorize({
    method: 'POST', url: rtUrl, consumerKey: key, consumerSecret: secret, extra: { oauth_callback: settings.twitterCallbackUrl },
  }))).text());
  const allow = await fetch(`${tw}oauth/authorize/decide?oauth_token=${rt2.get('oauth_token')}&action=allow&screen_name=${screen}`, { redirect: 'manual' });
  const back = new URL(allow.headers.get('location'));
  assert.equal(`${back.origin}${back.pathname}`, settings.twitterCallbackUrl);
  const atUrl = `${tw}oauth/access_token`;
  const exchange = (tokenSecret) => post(atUrl, authorize({
    method: 'POST', url: atUrl, consumerKey: key, consumerSecret: secret, token: back.searchParams.get('oauth_token'), tokenSecret,
    extra: { oauth_verifier: back.searchParams.get('oauth_verifier') },
  }));
  assert.equal((await exchange('not-the-request-secret')).status, 401);
  const at = new URLSearchParams(await (await exchange(rt2.get('oauth_token_secret'))).text());
  assert.equal(at.get('screen_name'), screen);
  assert.ok(at.get('oauth_token') && at.get('oauth_token_secret') && at.get('user_id'));

  const tlUrl = `${tw}1.1/statuses/user_timeline.json?screen_name=${screen}&count=1`;
  const signed = (tokenSecret) => authorize({ method: 'GET', url: tlUrl, consumerKey: key, consumerSecret: secret, token: at.get('oauth_token'), tokenSecret });
  assert.equal((await fetch(tlUrl, { headers: { Authorization: signed('forged') } })).status, 401);
  const tweets = await (await fetch(tlUrl, { headers: { Authorization: signed(at.get('oauth_token_secret')) } })).json();
  assert.equal(tweets.length, 1);
  assert.match(tweets[0].user.profile_image_url_https, /^http/);

  const authData = (tokenSecret) => ({
    twitter: { id: at.get('user_id'), screen_name: screen, consumer_key: key, consumer_secret: secret, auth_token: at.get('oauth_token'), auth_token_secret: tokenSecret },
  });
  const base = { twitter_id: at.get('user_id'), name: screen, photoTag: -1, cumulativeScore: 0, multiplier: [], countryName: 'England' };
  const ok = await rest('POST', 'users', { body: { ...base, authData: authData(at.get('oauth_token_secret')) } });
  assert.equal(ok.status, 201);
  const kept = await rest('GET', `users/${ok.body.objectId}`, { master: true });
  assert.equal(kept.body.authData.twitter.auth_token, at.get('oauth_token'));
  assert.equal(kept.body.authData.twitter.consumer_secret, undefined, 'the app secret is never kept');
  const bad = await rest('POST', 'users', { body: { ...base, authData: authData('guess') } });
  assert.ok(bad.status >= 400);
  const peek = await rest('GET', `users/${ok.body.objectId}`, { token: (await newPlayer()).token });
  assert.equal(peek.body.authData, undefined, 'authData never shows to another user');
});

test('more-apps feed lists banners in every size; the news page answers', async () => {
  const feed = await (await fetch(settings.moreAppsFeedUrl)).json();
  assert.ok(feed.length >= 4);
  assert.ok(feed.some((e) => e.package_name === settings.moreAppsExcludedPackage));
  for (const e of feed) {
    assert.ok(e.package_name && e.image && Array.isArray(e.urls) && typeof e.urls[0] === 'object');
    for (const suffix of ['', '@2x', '@4x']) {
      const r = await fetch(`${e.image}${suffix}.jpg`);
      assert.equal(r.headers.get('content-type'), 'image/jpeg', `${e.image}${suffix}.jpg`);
      await r.arrayBuffer();
    }
  }
  const news = await fetch(settings.newsPageUrl);
  assert.equal(news.status, 200);
  assert.match(await news.text(), /World Cup/);
});
