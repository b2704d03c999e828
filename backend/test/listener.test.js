'use strict';
// The LISTEN shared by the session cache and the push relay keeps listening after its
// connection is killed, and hears nothing once stopped.
const test = require('node:test');
const assert = require('node:assert/strict');
const { database } = require('./helpers');
const { listenForever } = require('../lib/listener');

const CHANNEL = 'wickora_listener_test';
const until = async (what, fn, ms = 10000) => {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => { setTimeout(r, 25); })) {
    if (await fn()) return;
  }
  assert.fail(`timed out waiting for ${what}`);
};

test('a killed listening connection is replaced and the channel heard again', async () => {
  const db = database();
  const heard = [];
  const warnings = [];
  let lost = 0, listened = 0;
  const channel = await listenForever(db, CHANNEL, (p) => heard.push(p), {
    label: 'test', log: { warn: (m) => warnings.push(m) }, onLost: () => { lost += 1; }, onListening: () => { listened += 1; }, retryMs: 50,
  });
  try {
    const listenerPids = async () => (await db.query(
      `SELECT pid FROM pg_stat_activity WHERE query = 'LISTEN ${CHANNEL}' AND datname = current_database()`)).rows.map((r) => r.pid);
    assert.ok(channel.listening);
    await db.query('SELECT pg_notify($1, $2)', [CHANNEL, 'before']);
    await until('the first message', () => heard.includes('before'));

    const [pid] = await listenerPids();
    await db.query('SELECT pg_terminate_backend($1)', [pid]);
    await until('the channel back on a new connection', async () => listened === 2 && channel.listening
      && (await listenerPids()).some((p) => p !== pid));
    assert.equal(lost, 1);
    assert.match(warnings[0], /^test: lost its notification channel/);
    await db.query('SELECT pg_notify($1, $2)', [CHANNEL, 'after']);
    await until('the message after the kill', () => heard.includes('after'));

    channel.stop();
    assert.equal(channel.listening, false);
    await db.query('SELECT pg_notify($1, $2)', [CHANNEL, 'stopped']);
    await new Promise((r) => { setTimeout(r, 200); });
    assert.deepEqual(heard, ['before', 'after']);
  } finally {
    channel.stop();
    await db.end();
  }
});

test('a channel name that is not a plain name is refused', async () => {
  await assert.rejects(listenForever(null, 'x; DROP TABLE "Match"', () => {}, { label: 'test', log: { warn() {} } }), /cannot be a channel name/);
});
