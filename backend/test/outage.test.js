'use strict';
// A database outage: the backend answers a game error that names none of its internals (such as
// "connect ECONNREFUSED 127.0.0.1:PORT") and keeps the detail in its own log.
const test = require('node:test');
const assert = require('node:assert');
const { rest, backend, settings } = require('./helpers');
const { UNFORESEEN } = require('../cloud/shield');

test('with PostgreSQL stopped, functions and queries answer a game error without internals', async (t) => {
  backend('db-stop');
  t.after(() => backend('db-start'));
  const calls = [
    ['POST', 'functions/getFiveQuestions', { body: { category: 'Questions' } }],
    ['GET', 'classes/CountryRank', { query: { limit: 10 } }],
    ['GET', 'login', { query: { username: 'nobody', password: 'x' } }],
  ];
  for (const [method, path, options] of calls) {
    const r = await rest(method, path, options);
    assert.ok(r.status >= 400, `${path}: ${r.status}`);
    assert.ok(r.body && typeof r.body.error === 'string', `${path}: ${JSON.stringify(r.body)}`);
    const text = JSON.stringify(r.body);
    for (const internal of ['ECONNREFUSED', '127.0.0.1', String(settings.postgresPort), 'postgres']) {
      assert.ok(!text.includes(internal), `${path} shows ${internal}: ${text}`);
    }
  }
  const r = await rest('POST', 'functions/getFiveQuestions', { body: { category: 'Questions' } });
  assert.strictEqual(r.body.error, UNFORESEEN);
});

test('once PostgreSQL is back, the same call succeeds', async () => {
  backend('db-start');
  const r = await rest('POST', 'functions/getFiveQuestions', { body: { category: 'Questions' } });
  assert.strictEqual(r.status, 200, JSON.stringify(r.body));
});
