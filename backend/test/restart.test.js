'use strict';
// A restart of Parse Server answers what it holds open instead of cutting it.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { execFile } = require('child_process');
const { settings, deviceToken, run, newPlayer } = require('./helpers');

const restart = () => new Promise((resolve, reject) => {
  execFile(path.join(__dirname, '..', '..', 'scripts', 'backend'), ['restart'], { env: process.env }, (e) => (e ? reject(e) : resolve()));
});

test('a long poll open at a restart is answered (with nothing new), not cut', async () => {
  const p = await newPlayer();
  await run('ping', undefined, p.token); // the server is up and answering
  const poll = fetch(`${settings.origin}/push-relay/poll?token=${deviceToken()}&timeout=50`);
  await new Promise((resolve) => { setTimeout(resolve, 300); }); // the poll is waiting
  const restarted = restart();
  const r = await poll;
  assert.equal(r.status, 200);
  assert.deepEqual(await r.json(), []);
  // Behind nginx the proxy keeps the device's connection and sends its next poll to a process
  // that runs; alone, the server closes it so the device reconnects to the new one.
  if (Number(process.env.WICKORA_SERVERS || 1) === 1) {
    assert.equal(r.headers.get('connection'), 'close', 'the device opens its next poll to the new server');
  }
  await restarted;
  assert.equal(await run('ping', undefined, p.token), true);
});
