'use strict';
// One database transaction per decision. PostgreSQL may still abort one with a deadlock or a
// serialization failure (another decision took a row first); such a transaction did nothing,
// so it is run again a few times before the caller hears of it.
const RETRIED_STATES = new Set(['40P01', '40001']); // deadlock detected, serialization failure
const MAX_ATTEMPTS = 5;

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

function transactions(db, log) {
  async function once(fn) {
    const client = await db.connect();
    try {
      await client.query('BEGIN');
      const out = await fn(client);
      await client.query('COMMIT');
      return out;
    } catch (e) {
      await client.query('ROLLBACK').catch(() => {});
      throw e;
    } finally {
      client.release();
    }
  }

  async function withRetries(run) {
    for (let attempt = 1; ; attempt++) {
      try {
        return await run();
      } catch (e) {
        if (!RETRIED_STATES.has(e.code) || attempt >= MAX_ATTEMPTS) throw e;
        log.warn(`transaction aborted (${e.code} ${e.message}), attempt ${attempt} of ${MAX_ATTEMPTS}`);
        // A little random, so the two transactions that met do not meet again.
        await pause(5 + Math.random() * 20 * attempt);
      }
    }
  }

  const tx = (fn) => withRetries(() => once(fn));
  // One statement is a transaction of its own: no BEGIN and COMMIT round trips.
  tx.statement = (query) => withRetries(() => db.query(query));
  return tx;
}

module.exports = { transactions, RETRIED_STATES, MAX_ATTEMPTS };
