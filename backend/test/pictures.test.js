'use strict';
// Uploads: players store pictures (PNG or JPEG, at most 2 MB); anything else is refused with a
// text the client shows. The operator's tools (master key) are not bound by it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { settings } = require('./helpers');
const { MAX_PICTURE_BYTES, TOO_LARGE, NOT_A_PICTURE } = require('../cloud/pictures');

const PNG_START = Buffer.from('89504e470d0a1a0a', 'hex');
const JPEG_START = Buffer.from('ffd8ffe0', 'hex');

async function upload(name, bytes, { master = false } = {}) {
  const headers = { 'X-Parse-Application-Id': settings.applicationId, 'Content-Type': 'image/png' };
  if (master) headers['X-Parse-Master-Key'] = settings.masterKey;
  else headers['X-Parse-REST-API-Key'] = settings.restApiKey;
  const r = await fetch(new URL(`files/${name}`, settings.backendEndpoint), { method: 'POST', headers, body: bytes });
  return { status: r.status, body: await r.json().catch(() => null) };
}

test('a player uploads a PNG or JPEG picture up to 2 MB', async () => {
  for (const [name, start] of [['userPicture.png', PNG_START], ['photo.jpg', JPEG_START]]) {
    const atLimit = Buffer.concat([start, Buffer.alloc(MAX_PICTURE_BYTES - start.length)]);
    const r = await upload(name, atLimit);
    assert.equal(r.status, 201, `${name}: ${JSON.stringify(r.body)}`);
    assert.ok(r.body.url && r.body.name);
  }
});

test('a larger file or one that is no picture is refused with a clear text', async () => {
  const cases = [
    { what: 'one byte over 2 MB', bytes: Buffer.concat([PNG_START, Buffer.alloc(MAX_PICTURE_BYTES - PNG_START.length + 1)]), error: TOO_LARGE },
    { what: 'text named .png', bytes: Buffer.from('just some words, no picture'), error: NOT_A_PICTURE },
    { what: 'a PDF', bytes: Buffer.from('%PDF-1.4\n'), error: NOT_A_PICTURE },
  ];
  for (const c of cases) {
    const r = await upload('userPicture.png', c.bytes);
    assert.equal(r.status, 400, c.what);
    assert.deepEqual(r.body, { code: 130, error: c.error }, c.what);
  }
});

test('the operator may store other files with the master key', async () => {
  const r = await upload('notes.png', Buffer.from('question notes'), { master: true });
  assert.equal(r.status, 201, JSON.stringify(r.body));
});
