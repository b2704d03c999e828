'use strict';
// bench/fronts.js, on a world of several processes (scripts/backend test --servers N): a front
// cut to k processes must send every request to those k and no other, or the bench's "k
// servers" row measures more processes than it says.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { settings, rest } = require('./helpers');
const { startFronts } = require('../bench/fronts');

const servers = Number(process.env.WICKORA_SERVERS || 1);
const skip = servers < 2 && 'needs a world of several server processes';
const world = process.env.WICKORA_WORLD_DIR || path.join(__dirname, '..', '..', '.local', 'world');

test('a front to the first process alone answers through it and stops with its own nginx', { skip }, async () => {
  const fronts = await startFronts(world, settings.serverHost, [1]);
  const conf = fs.readFileSync(path.join(world, 'nginx-1.conf'), 'utf8');
  let pid;
  try {
    const upstream = conf.match(/^\s*server 127\.0\.0\.1:(\d+)/gm);
    assert.deepEqual(upstream.map((l) => Number(l.split(':')[1])), [Number(settings.processPortBase)]);
    assert.doesNotMatch(conf, new RegExp(`:${settings.serverPort}\\b`), 'the front must not take the world\'s own port');
    for (let i = 0; i < 5; i++) assert.equal((await rest('POST', `${fronts.origin(1)}/1/functions/ping`, { body: {} })).status, 200);
    // Read before the stop: nginx removes its pid file as it quits.
    pid = Number(fs.readFileSync(fronts.pidFile(1), 'utf8'));
  } finally {
    fronts.stop();
  }
  for (let i = 0; i < 50; i++) {
    try { process.kill(pid, 0); } catch { break; }
    await new Promise((r) => { setTimeout(r, 100); });
  }
  assert.throws(() => process.kill(pid, 0), 'the front\'s nginx still runs');
  // The world's own front is untouched.
  assert.equal((await rest('POST', 'functions/ping', { body: {} })).status, 200);
});

test('a front refuses to be cut to more processes than the world runs', { skip }, async () => {
  await assert.rejects(startFronts(world, settings.serverHost, [servers + 1]), /server processes, not/);
});
