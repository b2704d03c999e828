'use strict';
// What the world's PostgreSQL did during one measurement, for bench/run.js:
//  - waits: sessions per sample by state and wait event, from pg_stat_activity every 10 ms
//    ("active CPU" = active, not waiting);
//  - counters: write transactions (transaction ids handed out: every commit that writes WAL;
//    a fold's commit among them does not wait for the flush) and WAL bytes, read at once, where
//    pg_stat_database lags by up to 10 s;
//  - statements: pg_stat_statements (nested statements too) when the world loads it
//    (WICKORA_PG_STATEMENTS=1): calls, time, rows and WAL bytes of the busiest ones.
const fs = require('fs');
const path = require('path');
const { Client } = require('pg');

const WAIT_SAMPLE_MS = 10;

async function openDb(settings, world) {
  const db = new Client({
    host: '127.0.0.1', port: Number(settings.postgresPort), user: 'wickora', database: 'wickora',
    password: fs.readFileSync(path.join(world, 'pg-password'), 'utf8').trim(),
  });
  await db.connect();
  return db;
}

async function sampleWaits(settings, world) {
  const db = await openDb(settings, world);
  const counts = new Map();
  let samples = 0, stopped = false;
  const done = (async () => {
    while (!stopped) {
      const { rows } = await db.query(
        `SELECT state, wait_event_type AS type, wait_event AS event FROM pg_stat_activity
          WHERE datname = current_database() AND backend_type = 'client backend' AND pid <> pg_backend_pid()`);
      samples++;
      for (const r of rows) {
        const k = r.state === 'active' ? `active ${r.type ? `${r.type}/${r.event}` : 'CPU'}` : r.state;
        counts.set(k, (counts.get(k) || 0) + 1);
      }
      await new Promise((resolve) => { setTimeout(resolve, WAIT_SAMPLE_MS); });
    }
  })();
  return async () => {
    stopped = true;
    await done;
    await db.end();
    return [...counts].sort((a, b) => b[1] - a[1]).map(([k, n]) => `${k} ${(n / Math.max(1, samples)).toFixed(1)}`).join(', ');
  };
}

const COUNTERS = `SELECT pg_current_xact_id()::text::bigint AS xids, pg_current_wal_lsn() - '0/0'::pg_lsn AS wal,
    EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_stat_statements') AS statements`;
const TOP_STATEMENTS = 12;

// Starts counting; the function it answers ends it and answers what happened per request.
async function countWork(settings, world) {
  const db = await openDb(settings, world);
  // The counting transaction itself takes one id.
  const { rows: [before] } = await db.query(COUNTERS);
  if (before.statements) await db.query('SELECT pg_stat_statements_reset()');
  return async (requests) => {
    const { rows: [after] } = await db.query(COUNTERS);
    const n = Math.max(1, requests);
    const out = { commits: (after.xids - before.xids - 1) / n, walBytes: (after.wal - before.wal) / n, statements: [] };
    if (before.statements) {
      const { rows } = await db.query(
        `SELECT calls, total_exec_time + total_plan_time AS ms, rows, wal_bytes, wal_fpi, regexp_replace(query, '\\s+', ' ', 'g') AS query
           FROM pg_stat_statements WHERE dbid = (SELECT oid FROM pg_database WHERE datname = current_database())
          ORDER BY total_exec_time + total_plan_time DESC LIMIT ${TOP_STATEMENTS}`);
      out.statements = rows.map((r) => ({
        perRequest: Number(r.calls) / n, msPerCall: r.ms / Math.max(1, Number(r.calls)), msPerRequest: r.ms / n,
        rows: Number(r.rows) / Math.max(1, Number(r.calls)), walPerRequest: Number(r.wal_bytes) / n, fpiPerRequest: Number(r.wal_fpi) / n,
        query: r.query.slice(0, 110),
      }));
    }
    await db.end();
    return out;
  };
}

function statementLines(statements) {
  return statements.map((s) => `    ${s.perRequest.toFixed(2)}/req ${s.msPerCall.toFixed(3)} ms/call ${s.msPerRequest.toFixed(3)} ms/req `
    + `rows ${s.rows.toFixed(1)} wal ${s.walPerRequest.toFixed(0)} B/req fpi ${s.fpiPerRequest.toFixed(3)}/req  ${s.query}`);
}

module.exports = { openDb, sampleWaits, countWork, statementLines };
