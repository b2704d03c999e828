'use strict';
// The rankings and history reads at scale, against the world named by WICKORA_SETTINGS (start
// it with scripts/backend up). Seeds, straight into PostgreSQL, bench players ("bench_" user
// names, removed and made again on every run) and all 195 countries, then measures with 50
// connections the first and the 100th page and the own rank of both boards, and the history
// of a player with 1,000 matches: first at BENCH_SMALL players (1,000), then at BENCH_PLAYERS
// (100,000), in the same run, and prints p99 and the ratio of the two. Each size is warmed up
// first (BENCH_WARMUP seconds per request, unmeasured): a fresh process's first seconds are
// its JIT and caches, not the request. The load generator runs in as many threads as the
// "load" cores of BENCH_CPUS allow (one thread gave out before the servers did), and each row
// shows the CPU per request of the servers (node), PostgreSQL (pg) and the generator (load),
// and the servers' GC share (their GC pauses over their wall time) when they run with
// WICKORA_SERVER_FLAGS="--require $PWD/backend/bench/gcWatch.js" (scripts/backend up), and
// "wait %": the share of their wall time their event loops were ready but had no core (on a
// shared machine, other work on their cores; each tail figure should be read with it).
// The player board's first page is also read through Parse's class router, for reference.
//
// Left out: the phone's network and JSON decoding, pictures, and the writes that run while
// players read (match decisions take row locks on the rows they change, not on the indexes).
// The bench players have no sessions of their own; the measuring players sign up normally.
// With several server processes (scripts/backend up --servers N) the reads go through nginx;
// BENCH_CPUS pins the parts to cores of their own (bench/pin.js).
const fs = require('fs');
const path = require('path');
const autocannon = require('autocannon');
const { Pool } = require('pg');
const { settings, run, newPlayer } = require('../test/helpers');
const { rebuildTally } = require('../cloud/rankings');
const { pinWorld, pinLoad, loadThreads, serverPids } = require('./pin');
const { cpuTicks, TICKS_PER_MS, gcPauses, runQueueWait } = require('./cpu');

const CONNECTIONS = 50;
const SECONDS = Number(process.env.BENCH_SECONDS || 5);
const SMALL = Number(process.env.BENCH_SMALL || 1000);
const LARGE = Number(process.env.BENCH_PLAYERS || 100000);
const HISTORY = Number(process.env.BENCH_HISTORY || 1000);
const WARMUP = Number(process.env.BENCH_WARMUP || 2);
const PREFIX = 'bench_';

const COUNTRIES = fs.readdirSync(path.join(__dirname, '..', '..', 'assets', 'images', 'countryList', 'flags'))
  .filter((f) => f.endsWith('.png') && !f.includes('@') && f !== 'None.png').map((f) => f.slice(0, -4)).sort();

const worldDir = path.resolve(process.env.WICKORA_WORLD_DIR || path.join(__dirname, '..', '..', '.local', 'world'));

function database() {
  const password = fs.readFileSync(path.join(worldDir, 'pg-password'), 'utf8').trim();
  return new Pool({ host: '127.0.0.1', port: Number(settings.postgresPort), user: 'wickora', password, database: 'wickora', max: 4 });
}


async function clearBench(db) {
  await db.query(`DELETE FROM "Match" WHERE "player1" IN (SELECT "objectId" FROM "_User" WHERE "username" LIKE '${PREFIX}%')
                                         OR "player2" IN (SELECT "objectId" FROM "_User" WHERE "username" LIKE '${PREFIX}%')`);
  await db.query(`DELETE FROM "_User" WHERE "username" LIKE '${PREFIX}%'`);
}

// Players from..to-1, in batches of one INSERT each.
async function seedPlayers(db, from, to) {
  for (let start = from; start < to; start += 5000) {
    const end = Math.min(to, start + 5000);
    await db.query(
      `INSERT INTO "_User" ("objectId", "username", "name", "countryName", "cumulativeScore", "isAgent", "photoTag",
                            "createdAt", "updatedAt", "_rperm", "_wperm")
       SELECT 'bn' || lpad(i::text, 8, '0'), '${PREFIX}' || i, 'Bench ' || i, ($3::text[])[1 + i % array_length($3::text[], 1)],
              (100000 / (1 + (i % 9973) * 0.37))::bigint % 50000 + i % 7, false, 1, now(), now(), '{*}', '{}'
         FROM generate_series($1::int, $2::int) AS i`, [start, end - 1, COUNTRIES]);
  }
  await db.query('ANALYZE "_User"');
}

async function seedCountries(db) {
  for (const [i, name] of COUNTRIES.entries()) {
    await db.query(
      `INSERT INTO "CountryRank" ("objectId", "countryName", "cumulativeScore", "createdAt", "updatedAt", "_rperm", "_wperm")
       VALUES ($1, $2, $3, now(), now(), '{*}', '{}')
       ON CONFLICT ("countryName") DO UPDATE SET "cumulativeScore" = GREATEST("CountryRank"."cumulativeScore", EXCLUDED."cumulativeScore")`,
      [`bc${String(i).padStart(8, '0')}`, name, 1000 * (i + 1)]);
  }
}

// HISTORY finished matches of `me` against bench players, copies of one real match.
async function seedHistory(db, me, template) {
  await db.query(
    `INSERT INTO "Match" ("objectId", "player1", "player2", "player1Score", "player2Score", "gameStatus", "isWaiting", "isCurrent",
                          "matchCategory", "matchData", "turn", "gameLock", "kind", "createdAt", "updatedAt", "_rperm", "_wperm")
     SELECT 'bm' || lpad(i::text, 8, '0'), $1, 'bn' || lpad((i % 1000)::text, 8, '0'), 40, 30, 'player1', false, 'false',
            t."matchCategory", t."matchData", NULL, 0, 'challenge', now() - i * interval '1 minute', now() - i * interval '1 minute',
            t."_rperm", t."_wperm"
       FROM generate_series(1, $2::int) AS i, (SELECT * FROM "Match" WHERE "objectId" = $3) AS t`, [me, HISTORY, template]);
  await db.query('ANALYZE "Match"');
}

function headers(token) {
  return { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'X-Parse-Session-Token': token, 'Content-Type': 'application/json' };
}

const THREADS = loadThreads(CONNECTIONS);

async function fire(opts, duration = SECONDS) {
  const gcBefore = await gcPauses(worldDir);
  const before = cpuTicks(worldDir);
  const waitBefore = runQueueWait(worldDir);
  const loadBefore = process.cpuUsage();
  const r = await new Promise((resolve, reject) => {
    const options = { url: `${settings.origin}${opts.path}`, connections: CONNECTIONS, duration, ...opts };
    autocannon(THREADS > 1 ? { ...options, workers: THREADS } : options, (err, r) => {
      if (err) return reject(err);
      const after = cpuTicks(worldDir);
      const waited = runQueueWait(worldDir) - waitBefore;
      const load = process.cpuUsage(loadBefore);
      const n = Math.max(1, r.requests.total);
      resolve({
        p50: r.latency.p50, p99: r.latency.p99, rps: r.requests.average, non2xx: r.non2xx, errors: r.errors,
        nodeMs: (after.node - before.node) / TICKS_PER_MS / n, pgMs: (after.pg - before.pg) / TICKS_PER_MS / n,
        loadMs: (load.user + load.system) / 1000 / n, loadCores: (load.user + load.system) / 1e6 / duration,
        waitShare: waited / 1e6 / (duration * 1000 * Math.max(1, serverPids(worldDir).length)),
      });
    });
  });
  // GC share: the server processes' pause time over their wall time (one core each when pinned).
  const gcAfter = gcBefore && await gcPauses(worldDir);
  r.gcShare = gcAfter ? (gcAfter.ms - gcBefore.ms) / (duration * 1000 * serverPids(worldDir).length) : null;
  return r;
}

function boardPath(board, skip) {
  const q = new URLSearchParams({ limit: '10', order: '-cumulativeScore', skip: String(skip) });
  if (board === 'users') q.set('where', JSON.stringify({ isAgent: { $in: [false, null] } }));
  return `/1/${board === 'users' ? 'users' : 'classes/CountryRank'}?${q}`;
}

// The same page as the JS SDKs send it (POST with _method GET), which Parse's class router answers.
function routerPage(board, skip, token) {
  const { searchParams } = new URL(boardPath(board, skip), settings.origin);
  const body = { _method: 'GET' };
  for (const [k, value] of searchParams) body[k] = k === 'where' ? JSON.parse(value) : value;
  return { path: `/1/${board === 'users' ? 'users' : 'classes/CountryRank'}`, method: 'POST', headers: headers(token), body: JSON.stringify(body) };
}

function requests(reader, historian) {
  const get = (board, skip) => ({ path: boardPath(board, skip), method: 'GET', headers: headers(reader.token) });
  const fn = (name, body, who = reader) => ({ path: `/1/functions/${name}`, method: 'POST', headers: headers(who.token), body: JSON.stringify(body) });
  return [
    ['trivial function (ping)', fn('ping', {})],
    ['countries, first page', get('CountryRank', 0)],
    ['countries, 100th page', get('CountryRank', 990)],
    ['countries, own rank', fn('getMyRank', { board: 'CountryRank' })],
    ['players, first page', get('users', 0)],
    ['(same, via class router)', routerPage('users', 0, reader.token)],
    ['players, 100th page', get('users', 990)],
    ['players, own rank', fn('getMyRank', { board: 'users' })],
    ['history, 1,000 matches', fn('getMyMatches', { numberOfRecords: 10 }, historian)],
  ];
}

// What PostgreSQL does for the board page and the own-rank count: the plan's first line and time.
async function plans(db, readerId, historianId) {
  const { rows: [me] } = await db.query('SELECT "cumulativeScore" FROM "_User" WHERE "objectId" = $1', [readerId]);
  const queries = [
    ['players, 100th page', `SELECT * FROM "_User" WHERE ("isAgent" IN (false) OR "isAgent" IS NULL)
                              ORDER BY "cumulativeScore" DESC LIMIT 10 OFFSET 990`, []],
    ['players, own rank (count)', 'SELECT count(*) FROM "_User" WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" > $1', [me.cumulativeScore]],
    ['players, own rank (tally)', `SELECT (SELECT sum("players") FROM "ScoreTally" WHERE "level" = 1 AND "bucket" > floor($1::float8 / 100))
         + (SELECT sum("players") FROM "ScoreTally" WHERE "level" = 0 AND "bucket" > floor($1::float8) AND "bucket" < (floor($1::float8 / 100) + 1) * 100)
         + (SELECT count(*) FROM "_User" WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" > $1 AND "cumulativeScore" < floor($1::float8) + 1)`,
    [me.cumulativeScore]],
    ['history, finished part', `SELECT "objectId" FROM "Match" m WHERE (m."player1" = $1 OR m."player2" = $1) AND m."isCurrent" = 'false'
                                 ORDER BY m."updatedAt" DESC LIMIT 10`, [historianId]],
  ];
  const out = {};
  for (const [title, sql, params] of queries) {
    const { rows } = await db.query(`EXPLAIN (ANALYZE, FORMAT JSON) ${sql}`, params);
    const plan = rows[0]['QUERY PLAN'][0];
    const scans = [];
    (function walk(n) { if (n['Index Name']) scans.push(`${n['Node Type']} ${n['Index Name']}`); (n.Plans || []).forEach(walk); })(plan.Plan);
    out[title] = `${plan['Execution Time'].toFixed(2)} ms (${scans.join(', ') || plan.Plan['Node Type']})`;
  }
  return out;
}

async function measure(reader, historian) {
  const out = {};
  if (WARMUP > 0) for (const [, opts] of requests(reader, historian)) await fire(opts, WARMUP);
  for (const [title, opts] of requests(reader, historian)) out[title] = await fire(opts);
  return out;
}

async function main() {
  pinLoad();
  pinWorld(worldDir);
  const db = database();
  await clearBench(db);
  await seedCountries(db);
  await seedPlayers(db, 0, SMALL);
  // The measured players: one in the middle of the board, one with a long history.
  const reader = await newPlayer({ countryName: COUNTRIES[100] });
  const historian = await newPlayer({ countryName: COUNTRIES[7] });
  const opponent = await newPlayer();
  const m = await run('createChallengeMatch', { categoryName: 'Questions', player2Id: opponent.id }, historian.token);
  await seedHistory(db, historian.id, m.objectId);
  const median = async (n) => {
    const { rows } = await db.query(
      `SELECT "cumulativeScore" FROM "_User" WHERE "isAgent" IS NOT TRUE ORDER BY "cumulativeScore" DESC OFFSET $1 LIMIT 1`, [Math.floor(n / 2)]);
    await db.query('UPDATE "_User" SET "cumulativeScore" = $2 WHERE "objectId" = $1', [reader.id, rows[0].cumulativeScore]);
    // Totals written straight into the table: the tally is made again, as at start-up.
    await rebuildTally(db);
  };

  await median(SMALL);
  const smallPlans = await plans(db, reader.id, historian.id);
  const small = await measure(reader, historian);
  const smallRank = await run('getMyRank', { board: 'users' }, reader.token);
  await seedPlayers(db, SMALL, LARGE);
  await median(LARGE);
  await db.query('VACUUM ANALYZE "_User"');
  const largePlans = await plans(db, reader.id, historian.id);
  const large = await measure(reader, historian);
  const largeRank = await run('getMyRank', { board: 'users' }, reader.token);

  console.log(`${serverPids(worldDir).length} server process(es), ${process.env.BENCH_CPUS ? `pinned: ${process.env.BENCH_CPUS}` : 'not pinned'}, load average ${require('os').loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  console.log(`${CONNECTIONS} connections, ${SECONDS} s each after ${WARMUP} s of warm-up, load generator in ${THREADS} thread(s); own rank of a player in the middle: ${smallRank.rank} of ${SMALL}, then ${largeRank.rank} of ${LARGE}`);
  const cols = ['request', `p99 @${SMALL}`, `p50 @${SMALL}`, `p99 @${LARGE}`, `p50 @${LARGE}`, 'ratio p99', `req/s @${LARGE}`, 'node ms', 'pg ms', 'load ms', 'load cores', 'gc %', 'wait %', 'non2xx/err'];
  const widths = [26, ...cols.slice(1).map((c) => Math.max(8, c.length))];
  const line = (cells) => cells.map((c, i) => (i ? String(c).padStart(widths[i]) : String(c).padEnd(widths[i]))).join(' ');
  console.log(line(cols));
  for (const title of Object.keys(large)) {
    const a = small[title], b = large[title];
    console.log(line([title, a.p99, a.p50, b.p99, b.p50, (b.p99 / Math.max(a.p99, 1)).toFixed(2), b.rps.toFixed(0), b.nodeMs.toFixed(3),
      b.pgMs.toFixed(3), b.loadMs.toFixed(3), b.loadCores.toFixed(2), b.gcShare === null ? '-' : (100 * b.gcShare).toFixed(1),
      (100 * b.waitShare).toFixed(1), `${a.non2xx + b.non2xx}/${a.errors + b.errors}`]));
  }
  console.log('PostgreSQL alone, one query:');
  for (const title of Object.keys(largePlans)) console.log(`  ${title.padEnd(24)} @${SMALL}: ${smallPlans[title]}; @${LARGE}: ${largePlans[title]}`);
  if (!process.env.BENCH_KEEP) {
    await clearBench(db);
    await rebuildTally(db);
  }
  await db.end();
}

main().catch((e) => { console.error(e); process.exit(1); });
