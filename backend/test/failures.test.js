'use strict';
// Failures below the rules: aborted transactions are run again, a few times; what no rule
// foresaw reaches the player as one readable error, its detail only in the server's log.
const test = require('node:test');
const assert = require('node:assert/strict');
const Parse = require('parse/node');
const { transactions, MAX_ATTEMPTS } = require('../lib/transactions');
const { shielded, UNFORESEEN } = require('../cloud/shield');

// A pool whose one client records the statements; `run` is the transaction's body.
function fakePool() {
  const statements = [];
  const client = { query: async (sql) => { statements.push(sql); }, release() {} };
  return { statements, pool: { connect: async () => client } };
}

const quietLog = () => { const lines = []; return { lines, warn: (m) => lines.push(m), info() {} }; };
const dbError = (code, message) => Object.assign(new Error(message), { code });

test('a deadlock or serialization failure is run again; other errors and the last attempt are not', async () => {
  const cases = [
    { what: 'deadlock twice, then through', failures: ['40P01', '40P01'], ok: true, attempts: 3 },
    { what: 'serialization failure once', failures: ['40001'], ok: true, attempts: 2 },
    { what: 'deadlock every time', failures: Array(MAX_ATTEMPTS + 2).fill('40P01'), ok: false, attempts: MAX_ATTEMPTS },
    { what: 'unique violation', failures: ['23505'], ok: false, attempts: 1 },
  ];
  for (const c of cases) {
    const { statements, pool } = fakePool();
    const tx = transactions(pool, quietLog());
    let attempts = 0;
    const body = async () => {
      const code = c.failures[attempts++];
      if (code) throw dbError(code, `failure ${code}`);
      return 'decided';
    };
    if (c.ok) assert.equal(await tx(body), 'decided', c.what);
    else await assert.rejects(tx(body), (e) => e.code === c.failures[0], c.what);
    assert.equal(attempts, c.attempts, c.what);
    assert.equal(statements.filter((s) => s === 'BEGIN').length, c.attempts, c.what);
    assert.equal(statements.filter((s) => s === 'ROLLBACK').length, c.attempts - (c.ok ? 1 : 0), c.what);
  }
});

test('a raw error becomes one readable error for the player; a refusal of the rules passes as it is', async () => {
  const log = quietLog();
  const ctx = { Parse, log };
  const raw = shielded(ctx, 'setMyScore', async () => { throw dbError('40P01', 'deadlock detected'); });
  await assert.rejects(raw({}), (e) => e instanceof Parse.Error && e.code === Parse.Error.INTERNAL_SERVER_ERROR
    && e.message === UNFORESEEN && !/deadlock/.test(e.message));
  assert.match(log.lines.join('\n'), /setMyScore failed: .*deadlock detected/);
  const refusal = new Parse.Error(Parse.Error.SCRIPT_FAILED, 'This match no longer exists.');
  await assert.rejects(shielded(ctx, 'getMatch', async () => { throw refusal; })({}), (e) => e === refusal);
  assert.equal(await shielded(ctx, 'ping', async () => true)({}), true);
});
