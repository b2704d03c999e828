'use strict';
// Throughput and latency of Cloud functions measured from outside with autocannon (50
// connections, or BENCH_CONNECTIONS), on a fresh world of its own with 4 Parse Server processes
// (the most of BENCH_SERVERS, default "1,2,4") on one PostgreSQL. Each count is measured on
// those same processes: 1 reached directly (as a world of one runs), 2 through an nginx of the
// world's config cut to the first two, 4 through the world's own nginx; and 1 through nginx, to
// show what the hop costs. The counts are measured in rounds (BENCH_ROUNDS, default 3), each
// round starting one count further on, so drift of the machine or the database falls on every
// count alike, and each ratio is taken within a round. For each count: the trivial function
// (ping), getMyMatches of a player with 20 matches, and setMyScore on fresh accepted matches
// between 400 players (at least 8 per connection) of 12 countries (every request a real first
// or deciding submission, on matches made before each load; BENCH_SCORE_RATE), each for
// BENCH_SECONDS (default 8; 1 process: a share of it on each process) after BENCH_WARMUP s
// (default 3) of the same load unmeasured. A run with errors or refusals exits with 1.
// Then, on one process, getMyMatches (numberOfRecords 5) of players with 10, 100 and 1,000
// matches, all but five finished, so every answer holds the same ten matches' worth and only
// the history differs.
// Prints every measurement as taken, then the median of the rounds with their range: req/s,
// median and p99 latency, CPU per request of the server processes, PostgreSQL and the load
// generator, GC pauses and context switches per request, how long the serving event loops
// waited for their cores (other work there), each process's share of the requests, the
// database's write transactions ("commits") and WAL bytes per request, and the ratios.
//   node bench/run.js   (BENCH_SHORT=1: one round of 4 s after 1 s, for a quick check; about
//                        12 minutes in full)
// BENCH_CPUS pins the parts to cores of their own, BENCH_NICE raises their priority (bench/pin.js);
// BENCH_LOAD_THREADS; BENCH_WAITS, BENCH_STATEMENTS,
// BENCH_PG and BENCH_PG_ALT are below.
// Leaves out: pushes to devices (the players have none), the questions being played, sign-in,
// and the client; pinning keeps the parts apart, but other work on the machine is not kept off
// their cores (the wait% column shows when it was there). The idle processes of a count below 4
// still run their timers (the 1 s sweep, the agents), a few queries a second.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const autocannon = require('autocannon');
const { pinWorld, pinNginx, pinLoad, loadThreads } = require('./pin');
const { cpuTicks, TICKS_PER_MS, processCounters, gcPausesEach } = require('./cpu');
const { startFronts } = require('./fronts');
const { startReport } = require('./report');
const { openDb, sampleWaits, countWork, statementLines } = require('./dbStats');

const SHORT = Boolean(process.env.BENCH_SHORT);
const CONNECTIONS = Number(process.env.BENCH_CONNECTIONS || 50);
const SECONDS = Number(process.env.BENCH_SECONDS || (SHORT ? 4 : 8));
const ROUNDS = Number(process.env.BENCH_ROUNDS || (SHORT ? 1 : 3));
const SERVERS = (process.env.BENCH_SERVERS || '1,2,4').split(',').map(Number);
const COUNTRIES = ['India', 'Pakistan', 'Australia', 'England', 'Sri Lanka', 'Bangladesh', 'New Zealand', 'South Africa',
  'Kenya', 'Ireland', 'Netherlands', 'Afghanistan'];
const HISTORY = [10, 100, 1000];
// Enough players that two submissions rarely wait on the same player's totals.
const PLAYERS = Math.max(400, 8 * CONNECTIONS);
const RUNNING_IN_HISTORY = 5;
// More matches apart than requests in flight, and not a multiple of PLAYERS / 2: the matches
// in flight together have players of their own.
const SUBMIT_LAG = 2 * CONNECTIONS;
const LOAD_THREADS = loadThreads(CONNECTIONS);

const scriptDir = path.join(__dirname, '..', '..', 'scripts');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'wickora-bench-'));
fs.chmodSync(tmp, 0o755);
process.env.WICKORA_SETTINGS = path.join(tmp, 'settings.json');
process.env.WICKORA_WORLD_DIR = path.join(tmp, 'world');
const backend = (...args) => execFileSync(path.join(scriptDir, 'backend'), args, { stdio: ['ignore', 'ignore', 'inherit'], env: process.env });
execFileSync(path.join(scriptDir, 'make-settings'), [], { stdio: 'ignore', env: process.env });
const { settings, run, newPlayer } = require('../test/helpers');

function headers(token) {
  return { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'X-Parse-Session-Token': token, 'Content-Type': 'application/json' };
}

async function inBatches(n, size, fn) {
  const out = [];
  for (let i = 0; i < n; i += size) out.push(...await Promise.all(Array.from({ length: Math.min(size, n - i) }, (_, k) => fn(i + k))));
  return out;
}

const world = process.env.WICKORA_WORLD_DIR;

// One measurement of `opts` against `target` ({ origin, servers: how many processes serve it,
// first: the index of the first of them }).
async function fire(title, target, opts) {
  const first = target.first || 0;
  const before = cpuTicks(world);
  const each = processCounters(world);
  const gc = await gcPausesEach(world);
  const loadBefore = process.cpuUsage();
  const waits = process.env.BENCH_WAITS ? await sampleWaits(settings, world) : null;
  const work = await countWork(settings, world);
  // A timed load spreads over the load generator's cores; setMyScore's requests are made one by
  // one in this thread (the matches' order), at rates one thread keeps up with.
  const inOrder = (opts.requests || []).some((q) => q.setupRequest);
  const threads = !inOrder && LOAD_THREADS > 1 ? { workers: LOAD_THREADS } : {};
  const r = await new Promise((resolve, reject) => {
    autocannon({ url: `${target.origin}${opts.path}`, connections: CONNECTIONS, method: 'POST', ...opts, ...threads }, (err, out) => (err ? reject(err) : resolve(out)));
  });
  const after = cpuTicks(world);
  const eachAfter = processCounters(world);
  const gcAfter = await gcPausesEach(world);
  const load = process.cpuUsage(loadBefore);
  const total = Math.max(1, r.requests.total);
  const sum = (k) => eachAfter.reduce((n, c, i) => n + c[k] - each[i][k], 0) / total;
  const seconds = r.duration;
  return {
    title, servers: target.servers, requests: r.requests.total, rps: r.requests.total / seconds, seconds, p50: r.latency.p50, p99: r.latency.p99, bad: r.non2xx + r.errors,
    nodeMs: sum('ticks') / TICKS_PER_MS, pgMs: (after.pg - before.pg) / TICKS_PER_MS / total, nginxMs: (after.nginx - before.nginx) / TICKS_PER_MS / total,
    loadMs: (load.user + load.system) / 1000 / total,
    voluntary: sum('voluntary'), involuntary: sum('involuntary'),
    // Of the serving processes' time, the share their event loops waited for a core: other work on it.
    waitShare: eachAfter.slice(first, first + target.servers).reduce((n, c, i) => n + c.waitNs - each[first + i].waitNs, 0) / 1e6 / (seconds * 1000 * target.servers),
    gcMs: gc && gcAfter ? gcAfter.reduce((n, t, i) => n + t.ms - gc[i].ms, 0) / total : null,
    // Each serving process's share of the requests, from the counts the processes keep.
    shares: gc && gcAfter ? gcAfter.slice(first, first + target.servers).map((t, i) => (t.requests - gc[first + i].requests) / total) : null,
    // Each serving process's CPU over the wall time, its threads together: below 1 it had idle time.
    busy: eachAfter.slice(first, first + target.servers).map((c, i) => (c.ticks - each[first + i].ticks) / TICKS_PER_MS / (seconds * 1000)),
    waits: waits ? await waits() : null, ...await work(r.requests.total),
  };
}

async function acceptedMatch(a, b, category) {
  const m = await run('createChallengeMatch', { categoryName: category, player2Id: b.id }, a.token);
  await run('joinChallengeMatch', { matchId: m.objectId }, b.token);
  return m.objectId;
}

// Fresh accepted matches between players of different countries. A batch holds each pair
// once: a second challenge to a player with one pending is a reminder, not a match.
// Match i takes the pair start + i, so matches made one batch after another keep one order of pairs.
function freshMatches(players, count, start = 0) {
  return inBatches(count, Math.min(100, Math.floor(players.length / 2)), async (i) => {
    const a = players[(2 * (start + i)) % players.length], b = players[(2 * (start + i) + 1) % players.length];
    return { id: await acceptedMatch(a, b, i % 2 ? 'IPL' : 'Questions'), a, b };
  });
}

// A player with `total` matches, all but RUNNING_IN_HISTORY of them finished.
async function playerWithHistory(total, opponents) {
  const me = await newPlayer({ countryName: 'India' });
  await inBatches(total, opponents.length, async (i) => {
    const them = opponents[i % opponents.length];
    const id = await acceptedMatch(me, them, 'Questions');
    if (i >= RUNNING_IN_HISTORY) {
      await run('setMyScore', { matchId: id, matchScore: String(i % 70) }, me.token);
      await run('setMyScore', { matchId: id, matchScore: String((i * 7) % 70) }, them.token);
    }
  });
  return me;
}

// One stream of submissions for every setMyScore load of a run, over matches made as it goes
// (more()). Match i gets its first score at request 2i of the stream and its other one
// SUBMIT_LAG matches later, so the two submissions of a match are never in flight together
// (players send them minutes apart); the first SUBMIT_LAG second submissions are the first
// scores of matches kept aside for that. Every match and player is sent once in the whole
// run, so every request is a real first or deciding one, and a load ends with its duration,
// never by running out: a request past the matches made is sent for a match that does not
// exist, and counts as bad.
function scoreStream() {
  const matches = [], aside = [];
  let next = 0;
  const firstFree = () => Math.floor(next / 2) + 1;
  const setupRequest = (req) => {
    const k = next++;
    const i = Math.floor(k / 2);
    let m = k % 2 ? (i < SUBMIT_LAG ? aside[i] : matches[i - SUBMIT_LAG]) : matches[i];
    if (!m) m = { id: 'ranOutOfMatch', a: matches[0].a, b: matches[0].b };
    return { ...req, headers: headers(k % 2 && i >= SUBMIT_LAG ? m.b.token : m.a.token), body: JSON.stringify({ matchId: m.id, matchScore: String(20 + (k % 40)) }) };
  };
  return {
    // Requests for `seconds` of load.
    load: (seconds) => ({ path: '/1/functions/setMyScore', duration: seconds, requests: [{ setupRequest }] }),
    // Makes matches until `requests` more submissions are covered.
    async more(players, requests) {
      // Aside, pairs half the players further on than the stream's first matches.
      if (!aside.length) aside.push(...await freshMatches(players, SUBMIT_LAG, Math.floor(players.length / 4)));
      const missing = firstFree() + Math.ceil(requests / 2) - matches.length;
      if (missing > 0) matches.push(...await freshMatches(players, missing, matches.length));
    },
    made: () => matches.length + aside.length,
  };
}

// Unmeasured load before each measurement, so a fresh process has compiled the path, planned
// its statements, grown its heap and filled its caches (the reader's session in every process
// included): the first seconds of a fresh process ran 10-40 % slower.
const WARM_SECONDS = Number(process.env.BENCH_WARMUP || (SHORT ? 1 : 3));
// Before a place's setMyScore loads, matches are made for half as much again as the best rate
// seen there in an earlier round, and at least for this many requests a second per process
// (two processes reached 1,900 each in a fast minute); a load that still runs out counts as bad.
const SCORE_RATE = Number(process.env.BENCH_SCORE_RATE || 2400);
const bestScoreRate = new Map(); // place -> req/s

// Every player's session into every process's session cache, by one authenticated ping each.
// A process serves a player from its cache for 30 s; one that had not seen the players for
// longer (the one process's parts take their turns) answered most of a short load through
// Parse's full session lookup, 3-5 times the Node work: at 100 connections one process fell
// to 150-600 req/s, so the reference measured the cold cache, not one process.
async function warmSessions(players, servers) {
  const origins = Array.from({ length: servers }, (_, i) => `http://${settings.serverHost}:${Number(settings.processPortBase) + i}`);
  const calls = origins.flatMap((origin) => players.map((p) => [origin, p]));
  await inBatches(calls.length, 50, async (i) => {
    const [origin, p] = calls[i];
    const r = await fetch(`${origin}/1/functions/ping`, { method: 'POST', headers: headers(p.token), body: '{}' });
    if (!r.ok) throw new Error(`session warm-up: ${origin} answered ${r.status}`);
    await r.arrayBuffer();
  });
}

// One process is measured on each of the world's processes in turn, a share of the time (or of
// the matches) each, and the parts summed: a single process on a single core takes the whole of
// whatever else lands on that core, where N processes average it over N cores, so a reference
// from one core moved every ratio with that core's luck.
function combined(parts) {
  const requests = parts.reduce((n, r) => n + r.requests, 0) || 1;
  const seconds = parts.reduce((n, r) => n + r.seconds, 0);
  const weighted = (k) => (parts.some((r) => r[k] === null) ? null : parts.reduce((n, r) => n + r[k] * r.requests, 0) / requests);
  // Database waits and statements (BENCH_WAITS, BENCH_STATEMENTS) are the first part's.
  const out = { ...parts[0], requests, seconds, rps: requests / seconds, parts, shares: null };
  for (const k of ['nodeMs', 'pgMs', 'nginxMs', 'loadMs', 'gcMs', 'voluntary', 'involuntary', 'commits', 'walBytes']) out[k] = weighted(k);
  out.waitShare = parts.reduce((n, r) => n + r.waitShare * r.seconds, 0) / seconds;
  out.p50 = Math.max(...parts.map((r) => r.p50));
  out.p99 = Math.max(...parts.map((r) => r.p99));
  out.bad = parts.reduce((n, r) => n + r.bad, 0);
  return out;
}

// `round` turns the order of setMyScore's settings (BENCH_PG_ALT), so none is always first.
async function measureTarget(target, reader, players, stream, round, worldServers) {
  const parts = target.parts || [target];
  // The matches for every setMyScore load here are made first, so no load starts right after
  // the making: one that did wrote a quarter more WAL per request (fresh pages) and ran slower.
  const scoreLoads = 1 + ALTS.length;
  // Every place gets the same time: the one process's parts share it (whole seconds: autocannon
  // ends a timed load at its next whole second).
  const seconds = Math.ceil(SECONDS / parts.length);
  const warmSeconds = Math.max(1, Math.round(WARM_SECONDS / parts.length));
  // Half as much again as the best rate seen, and never under the first round's: one process's
  // rate moves by up to 2x between rounds.
  const seen = bestScoreRate.get(target.key) || 0;
  const rate = Math.max(1.5 * seen, SCORE_RATE * target.servers);
  if (stream) await stream.more(players, rate * parts.length * (seconds + warmSeconds) * scoreLoads);
  const results = [];
  const measured = async (title, optsOf) => {
    const taken = [];
    for (const [i, part] of parts.entries()) {
      const { opts, warm, sessions } = optsOf(i);
      if (sessions) await warmSessions(players, worldServers);
      if (WARM_SECONDS > 0) await fire('warm-up', part, warm || { ...opts, duration: warmSeconds });
      taken.push(await fire(title, part, opts));
    }
    results.push(taken.length > 1 ? combined(taken) : taken[0]);
  };
  const call = (name, body) => () => ({ opts: { path: `/1/functions/${name}`, headers: headers(reader.token), body, duration: seconds } });
  await measured('trivial (ping)', call('ping', '{}'));
  if (!stream) return results;
  await measured('getMyMatches', call('getMyMatches', JSON.stringify({ numberOfRecords: 10 })));
  const score = () => ({ opts: stream.load(seconds), warm: stream.load(warmSeconds), sessions: true });
  const settingsOrder = [null, ...ALTS.keys()];
  for (let n = 0; n < settingsOrder.length; n += 1) {
    const alt = settingsOrder[(n + round) % settingsOrder.length];
    if (alt === null) {
      await measured('setMyScore', score);
      continue;
    }
    const back = await reloadWith(ALTS[alt]);
    try {
      await measured(`setMyScore, alt ${alt + 1}`, score);
    } finally {
      await reloadWith(back);
    }
  }
  for (const r of results.filter((x) => x.title.startsWith('setMyScore'))) bestScoreRate.set(target.key, Math.max(r.rps, bestScoreRate.get(target.key) || 0));
  return results;
}

// BENCH_PG="commit_delay=10 wal_buffers=16MB": PostgreSQL settings to try, set in the fresh
// world before its first measurement (ALTER SYSTEM, then a restart) and kept for the others.
// BENCH_STATEMENTS=1 loads pg_stat_statements and prints each measurement's busiest statements.
// BENCH_PG_ALT="commit_delay=200 commit_siblings=5; commit_delay=1000": setMyScore measured
// again at every place and round under each of these (settings a reload takes), right after
// the usual one, so both have the same processes and minute; set back after each.
const settingsOf = (text, name) => text.split(/\s+/).filter(Boolean).map((kv) => {
  const m = /^([a-z_]+)=([A-Za-z0-9_.]+)$/.exec(kv);
  if (!m) throw new Error(`${name}: cannot read "${kv}"`);
  return [m[1], m[2]];
});
const TRIED = settingsOf(process.env.BENCH_PG || '', 'BENCH_PG');
const ALTS = (process.env.BENCH_PG_ALT || '').split(';').map((t) => settingsOf(t, 'BENCH_PG_ALT')).filter((a) => a.length);
if (process.env.BENCH_STATEMENTS) process.env.WICKORA_PG_STATEMENTS = '1';
const SHOWN = ['synchronous_commit', 'full_page_writes', 'commit_delay', 'commit_siblings', 'wal_buffers', 'wal_writer_delay',
  'wal_compression', 'max_wal_size', 'shared_buffers'];

// Sets `pairs` with a reload; answers the pairs that set them back.
async function reloadWith(pairs) {
  const db = await openDb(settings, world);
  try {
    const { rows } = await db.query('SELECT name, setting FROM pg_settings WHERE name = ANY($1)', [pairs.map(([k]) => k)]);
    for (const [k, v] of pairs) await db.query(`ALTER SYSTEM SET ${k} = '${v}'`);
    await db.query('SELECT pg_reload_conf()');
    // The servers' sessions take it before their next statement; give the postmaster its moment.
    await new Promise((resolve) => { setTimeout(resolve, 300); });
    return rows.map((r) => [r.name, r.setting]);
  } finally {
    await db.end();
  }
}

async function tunePostgres(n) {
  const db = await openDb(settings, world);
  try {
    if (process.env.BENCH_STATEMENTS) await db.query('CREATE EXTENSION IF NOT EXISTS pg_stat_statements');
    for (const [k, v] of TRIED) await db.query(`ALTER SYSTEM SET ${k} = '${v}'`);
  } finally {
    await db.end();
  }
  if (TRIED.length) {
    backend('down');
    backend('up', '--servers', String(n));
    pinWorld(world);
  }
  const db2 = await openDb(settings, world);
  const { rows } = await db2.query('SELECT name, setting, unit FROM pg_settings WHERE name = ANY($1) ORDER BY name', [SHOWN]);
  await db2.end();
  return rows.map((r) => `${r.name}=${r.setting}${r.unit ? ` ${r.unit}` : ''}`).join(', ');
}

// The places to measure: 1 process reached directly (as a world of one runs; each process in
// turn), 1 behind nginx (what the hop costs; the first process, ping only), and k behind nginx,
// all on the world's own processes.
async function targets(max) {
  const host = settings.serverHost;
  if (max === 1) return { list: [{ key: '1', servers: 1, origin: settings.origin }], stop: () => {} };
  const direct = Array.from({ length: max }, (_, i) => ({ servers: 1, first: i, origin: `http://${host}:${Number(settings.processPortBase) + i}` }));
  const fronts = await startFronts(world, host, [1, ...SERVERS.filter((k) => k > 1 && k < max)]);
  for (const k of [1, ...SERVERS.filter((k) => k > 1 && k < max)]) pinNginx(fronts.pidFile(k));
  const list = SERVERS.map((k) => (k === 1 ? { key: '1', servers: 1, parts: direct }
    : { key: String(k), servers: k, origin: k === max ? settings.origin : fronts.origin(k) }));
  list.push({ key: '1n', servers: 1, origin: fronts.origin(1), pingOnly: true });
  return { list, stop: fronts.stop };
}

async function main() {
  pinLoad();
  const max = Math.max(...SERVERS);
  // The processes count their requests and GC pauses for the per-process columns.
  process.env.WICKORA_SERVER_FLAGS = `--require ${path.join(__dirname, 'gcWatch.js')} ${process.env.WICKORA_SERVER_FLAGS || ''}`;
  backend('down');
  backend('up', '--servers', String(max));
  pinWorld(world);
  const postgres = await tunePostgres(max);
  const places = await targets(max);
  stopFronts = places.stop;
  const players = await inBatches(PLAYERS, 25, (i) => newPlayer({ countryName: COUNTRIES[i % COUNTRIES.length] }));
  const reader = await playerWithHistory(20, players.slice(1, 5));
  const stream = scoreStream();

  // The whole world warmed at once, so the first round's first count does not find cold processes.
  const all = places.list.find((t) => t.servers === max);
  for (const name of ['ping', 'getMyMatches']) {
    await fire('warm-up', all, { path: `/1/functions/${name}`, headers: headers(reader.token), body: JSON.stringify({ numberOfRecords: 10 }), duration: 2 * WARM_SECONDS });
  }
  await stream.more(players, SCORE_RATE * max * 2 * WARM_SECONDS);
  await fire('warm-up', all, stream.load(2 * WARM_SECONDS));
  const report = startReport();
  let badLoads = 0;
  for (let round = 0; round < ROUNDS; round += 1) {
    // Each round starts one place further on, so no count is always measured first.
    const order = places.list.map((_, i) => places.list[(i + round) % places.list.length]);
    for (const t of order) {
      for (const r of await measureTarget(t, reader, players, t.pingOnly ? null : stream, round, max)) {
        report.add(round, t.key, r);
        if (r.bad) badLoads += 1;
      }
    }
  }
  const opponents = players.slice(5, 15);
  const owners = [];
  for (const total of HISTORY) owners.push(await playerWithHistory(total, opponents));
  const history = [];
  const direct = (places.list[0].parts || places.list)[0];
  for (const [i, p] of owners.entries()) {
    const opts = { path: '/1/functions/getMyMatches', headers: headers(p.token), body: JSON.stringify({ numberOfRecords: RUNNING_IN_HISTORY }), duration: SECONDS };
    if (WARM_SECONDS > 0) await fire('warm-up', direct, { ...opts, duration: WARM_SECONDS });
    history.push(await fire(`getMyMatches, ${HISTORY[i]} matches`, direct, opts));
  }
  places.stop();
  backend('down');
  console.log(`connections: ${CONNECTIONS} (${LOAD_THREADS} load threads), ${SECONDS} s per measurement after ${WARM_SECONDS} s of warm-up, ${ROUNDS} rounds, `
    + `${os.cpus().length} cores, ${process.env.BENCH_CPUS ? `pinned: ${process.env.BENCH_CPUS}` : 'not pinned'}, load average at the end ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
  console.log(`postgres: ${postgres}; setMyScore on ${stream.made()} matches made for it`);
  for (const [i, alt] of ALTS.entries()) console.log(`alt ${i + 1}: ${alt.map(([k, v]) => `${k}=${v}`).join(' ')}`);
  report.summary(history, HISTORY);
  if (badLoads) {
    console.log(`${badLoads} measurements had errors or refusals (the "bad" column): their figures do not count`);
    process.exitCode = 1;
  }
}

let stopFronts = () => {};
main()
  .catch((e) => { console.error(e); process.exitCode = 1; })
  .finally(() => {
    stopFronts();
    try { backend('down'); } catch { /* already down */ }
    fs.rmSync(tmp, { recursive: true, force: true });
  });
