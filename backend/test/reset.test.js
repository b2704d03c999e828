'use strict';
// The password reset of the local world: the mail reaches the mailbox, its link opens Parse
// Server's own page, the new password is accepted there and signs the player in.
const test = require('node:test');
const assert = require('node:assert');
const { rest, newPlayer, settings } = require('./helpers');

async function mailsTo(address) {
  for (let i = 0; i < 50; i += 1) {
    const list = await (await fetch(`${settings.origin}/mailbox/messages.json?to=${encodeURIComponent(address)}`)).json();
    if (list.length) return list;
    await new Promise((r) => setTimeout(r, 100));
  }
  return [];
}

test('password reset: mail in the mailbox, link to the reset page, new password signs in', async () => {
  const p = await newPlayer();
  const address = `${p.username}@example.com`;
  const asked = await rest('POST', 'requestPasswordReset', { body: { email: address } });
  assert.equal(asked.status, 200);
  const [mail] = await mailsTo(address);
  assert.ok(mail, 'the mail arrived');
  const listing = await (await fetch(`${settings.origin}/mailbox/`)).text();
  assert.ok(listing.includes(address), 'the mailbox page lists it');

  const link = mail.text.match(/https?:\/\/\S+/)[0];
  const page = await (await fetch(link)).text();
  const action = page.match(/action='([^']+)'/)[1].replace(/&#x2F;/g, '/');
  const token = page.match(/name="token"[^>]*value="([^"]+)"/)[1];
  const form = new URLSearchParams({ token, username: p.username, new_password: 'fresh-pass-9', confirm_new_password: 'fresh-pass-9' });
  const changed = await fetch(action, { method: 'POST', body: form, redirect: 'manual' });
  assert.ok(changed.status === 302 || changed.status === 200, `reset page answered ${changed.status}`);
  assert.doesNotMatch(changed.headers.get('location') || '', /error/);

  const login = (password) => rest('GET', 'login', { query: { username: p.username, password } });
  assert.equal((await login('fresh-pass-9')).status, 200);
  assert.equal((await login('secret pw&1')).body.code, 101, 'the old password no longer works');
  const again = await fetch(action, { method: 'POST', body: form, redirect: 'manual' });
  assert.match(again.headers.get('location') || (await again.text()), /invalid|error/i, 'a used link does not work twice');
});
