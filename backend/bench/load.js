'use strict';
// Load check of the match rules: N random matches at once against the world named by
// WICKORA_SETTINGS (start it with scripts/backend up). 2N fresh players from many countries;
// the two players of a pair search within 50 ms of each other, every player submits the moment
// all searches are over (both players of a match at the same moment), and every answer that did
// not come (a cut connection, a restarting server) is sent again, as the phone client does.
// Then every match is read back with the master key and checked:
//   lost   a submitted score that was not stored; a player's or country's totals missing a match
//   double a player's or country's totals counting a match more than once
//   wrong  a stored score other than the one sent; a verdict that disagrees with the scores or
//          with what a player was told
//   stuck  a match with two players that is still undecided at the end
//   tally off  rows of the player board's tally (with what is queued for it) that disagree with
//          a count of all players' totals, read straight from the database at the end
// Prints `pairs N: lost L, double D, wrong W, stuck S, tally off T`, then the refusals seen.
//   node bench/load.js [--pairs N] [--restart search|submit]
// --restart restarts Parse Server (scripts/backend restart) in the middle of that phase.
// Leaves out: playing the questions (scores are drawn at random), push delivery, and any other
// traffic; the world should be otherwise quiet, as country totals are compared before and after.
const path = require('path');
const { execFile } = require('child_process');
const { settings, newPlayer, database } = require('../test/helpers');
const { BAND } = require('../cloud/rankings');

const COUNTRIES = ['India', 'Pakistan', 'Australia', 'England', 'Sri Lanka', 'Bangladesh', 'New Zealand', 'South Africa',
  'Kenya', 'Ireland', 'Netherlands', 'Afghanistan'];
const CATEGORY = 'Questions';
const SEARCH_MS = 10000;
const POLL_MS = 500;
const RESEND_FOR_MS = 120000;
const MAX_SCORE = 75;

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

function headers(token, master) {
  const h = { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'Content-Type': 'application/json' };
  if (token) h['X-Parse-Session-Token'] = token;
  if (master) h['X-Parse-Master-Key'] = settings.masterKey;
  return h;
}

// One request, sent again while no answer comes (no connection, a cut one, a gateway error).
async function send(method, p, { body, token, master, query } = {}) {
  const u = new URL(p, settings.backendEndpoint);
  for (const [k, v] of Object.entries(query || {})) u.searchParams.set(k, typeof v === 'string' ? v : JSON.stringify(v));
  const until = Date.now() + RESEND_FOR_MS;
  for (;;) {
    try {
      const r = await fetch(u, { method, headers: headers(token, master), body: body === undefined ? undefined : JSON.stringify(body) });
      if (![502, 503, 504].includes(r.status)) return { status: r.status, body: await r.json().catch(() => null) };
    } catch (e) {
      if (Date.now() > until) return { status: -1, body: { error: e.message } };
    }
    if (Date.now() > until) return { status: -1, body: { error: 'no answer' } };
    await pause(100 + Math.random() * 200);
  }
}

async function call(name, params, token) {
  const r = await send('POST', `functions/${name}`, { body: params, token });
  return r.status === 200 ? { ok: true, result: r.body.result } : { ok: false, error: (r.body && r.body.error) || `HTTP ${r.status}` };
}

function restartServer() {
  return new Promise((resolve) => {
    const script = path.join(__dirname, '..', '..', 'scripts', 'backend');
    execFile(script, ['restart'], { env: process.env }, (err) => resolve(err));
  });
}

async function inBatches(n, size, fn) {
  const out = [];
  for (let i = 0; i < n; i += size) out.push(...await Promise.all(Array.from({ length: Math.min(size, n - i) }, (_, k) => fn(i + k))));
  return out;
}

const isSet = (x) => x !== null && x !== undefined;

// A random search as the client makes it: join, or wait for somebody (or an agent) to join.
async function search(player, refusals) {
  const joined = await call('joinRandomNewGame', { categoryName: CATEGORY }, player.token);
  if (!joined.ok) return refusals.push(`joinRandomNewGame: ${joined.error}`), null;
  const m = joined.result;
  if (!m.isWaiting) return m;
  const until = Date.now() + SEARCH_MS;
  while (Date.now() < until) {
    await pause(POLL_MS);
    const seen = await call('getMatch', { matchId: m.objectId }, player.token);
    if (seen.ok && seen.result && seen.result.player2) return seen.result;
  }
  const last = await call('matchOrDelete', { matchId: m.objectId, isCancel: false }, player.token);
  if (!last.ok) return refusals.push(`matchOrDelete: ${last.error}`), null;
  return last.result || null;
}

async function readAll(className, ids, where) {
  const out = [];
  for (let i = 0; i < ids.length; i += 40) {
    const slice = ids.slice(i, i + 40); // the query goes in the address, which has a size limit
    const r = await send('GET', className === '_User' ? 'users' : `classes/${className}`, { master: true, query: { where: where(slice), limit: '10000' } });
    if (r.status !== 200) throw new Error(`reading ${className} failed: ${JSON.stringify(r.body)}`);
    out.push(...r.body.results);
  }
  return out;
}

async function countryTotals() {
  const r = await send('GET', 'classes/CountryRank', { query: { where: { countryName: { $in: COUNTRIES } }, limit: '1000' } });
  return Object.fromEntries(r.body.results.map((x) => [x.countryName, x.cumulativeScore || 0]));
}

// The tally rows, with what is queued for them, that differ from a count of the players' totals.
async function tallyOff(db) {
  const { rows } = await db.query(
    `WITH want AS (
       SELECT 0 AS level, floor("cumulativeScore")::bigint AS bucket, count(*)::int AS n FROM "_User"
        WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" >= 1 GROUP BY 2
       UNION ALL
       SELECT 1, floor("cumulativeScore" / ${BAND})::bigint, count(*)::int FROM "_User"
        WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" >= 1 GROUP BY 2),
     have AS (
       SELECT "level" AS level, "bucket" AS bucket, sum("players")::int AS n FROM (
         SELECT "level", "bucket", "players" FROM "ScoreTally" UNION ALL SELECT "level", "bucket", "players" FROM "ScoreTallyDelta") t
        GROUP BY 1, 2 HAVING sum("players") <> 0)
     SELECT want.level, want.bucket, want.n AS want, have.n AS have FROM want FULL JOIN have USING (level, bucket)
      WHERE want.n IS DISTINCT FROM have.n`);
  return rows;
}

function check({ players, plays, matches, users, before, after }) {
  const n = { lost: 0, double: 0, wrong: 0, stuck: 0 };
  const userById = new Map(users.map((u) => [u.objectId, u]));
  const expected = new Map(players.map((p) => [p.id, { games: 0, score: 0 }]));
  const countries = Object.fromEntries(COUNTRIES.map((c) => [c, 0]));
  const countryOf = new Map(players.map((p) => [p.id, p.country]));
  for (const m of matches) {
    if (!m.player2) continue; // a wait nobody joined
    const s1 = m.player1Score, s2 = m.player2Score;
    if (!isSet(s1) || !isSet(s2)) { n.stuck++; continue; }
    const status = s1 > s2 ? 'player1' : s2 > s1 ? 'player2' : 'tie';
    if (m.gameStatus !== status || m.isCurrent !== 'false') n.wrong++;
    for (const key of ['player1', 'player2']) {
      const e = expected.get(m[key].objectId);
      if (!e) continue; // an agent
      e.games++;
      e.score += m[`${key}Score`];
      countries[countryOf.get(m[key].objectId)] += m[`${key}Score`];
    }
  }
  const byId = new Map(matches.map((m) => [m.objectId, m]));
  for (const p of plays) {
    const m = byId.get(p.matchId);
    const stored = m && m[`${p.key}Score`];
    if (!isSet(stored)) n.lost++;
    else if (stored !== p.score) n.wrong++;
    if (p.told && m && p.told !== m.gameStatus) n.wrong++;
  }
  for (const [id, e] of expected) {
    const u = userById.get(id);
    const g = u && u.gameStatus ? u.gameStatus.wins + u.gameStatus.draws + u.gameStatus.losses : 0;
    const s = (u && u.cumulativeScore) || 0;
    if (g > e.games || s > e.score) n.double++;
    else if (g < e.games || s < e.score) n.lost++;
  }
  for (const c of COUNTRIES) {
    const delta = (after[c] || 0) - (before[c] || 0);
    if (delta > countries[c]) n.double++;
    else if (delta < countries[c]) n.lost++;
  }
  return n;
}

async function playPairs({ pairs = 1000, restart = null, log = () => {} } = {}) {
  log(`signing up ${2 * pairs} players`);
  // Neighbours come from different countries, and who meets whom is the matchmaking's
  // choice, so countries meet in both orders (India v Pakistan and Pakistan v India).
  const players = await inBatches(2 * pairs, 50, async (i) => {
    const country = COUNTRIES[i % COUNTRIES.length];
    return { ...await newPlayer({ countryName: country }), country };
  });
  const before = await countryTotals();
  const refusals = [];
  let restarted = null;

  log('searching');
  let found = 0;
  const searches = await Promise.all(players.map(async (p, i) => {
    if (i % 2) await pause(Math.random() * 50);
    const m = await search(p, refusals);
    if (++found === pairs && restart === 'search') restarted = restartServer();
    return m;
  }));

  log('submitting');
  const plays = [];
  searches.forEach((m, i) => {
    if (!m) return;
    const key = m.player1.objectId === players[i].id ? 'player1' : 'player2';
    plays.push({ player: players[i], matchId: m.objectId, key, score: Math.floor(Math.random() * (MAX_SCORE + 1)) });
  });
  let answered = 0;
  const took = [];
  await Promise.all(plays.map(async (p) => {
    const sent = Date.now();
    const r = await call('setMyScore', { matchId: p.matchId, matchScore: String(p.score) }, p.player.token);
    took.push(Date.now() - sent);
    if (r.ok) p.told = r.result && r.result.gameStatus;
    else refusals.push(`setMyScore: ${r.error}`);
    if (++answered === Math.floor(plays.length / 4) && restart === 'submit') restarted = restartServer();
  }));
  if (restarted) {
    const err = await restarted;
    if (err) throw new Error(`restart failed: ${err.message}`);
  }

  log('reading back');
  const ids = players.map((p) => p.id);
  const pointers = (slice) => slice.map((id) => ({ __type: 'Pointer', className: '_User', objectId: id }));
  const matches = await readAll('Match', ids, (slice) => ({ $or: [{ player1: { $in: pointers(slice) } }, { player2: { $in: pointers(slice) } }] }));
  const unique = [...new Map(matches.map((m) => [m.objectId, m])).values()];
  const users = await readAll('_User', ids, (slice) => ({ objectId: { $in: slice } }));
  const after = await countryTotals();
  const counts = check({ players, plays, matches: unique, users, before, after });
  const db = database();
  counts.tallyOff = await tallyOff(db).finally(() => db.end());
  took.sort((x, y) => x - y);
  const at = (q) => (took.length ? took[Math.min(took.length - 1, Math.floor(q * took.length))] : 0);
  return { pairs, ...counts, refusals, matches: unique.length, submitMs: { p50: at(0.5), p99: at(0.99), max: at(1) } };
}

function summary(r) {
  return `pairs ${r.pairs}: lost ${r.lost}, double ${r.double}, wrong ${r.wrong}, stuck ${r.stuck}, tally off ${r.tallyOff.length}`;
}

async function main() {
  const arg = (name) => { const i = process.argv.indexOf(name); return i >= 0 ? process.argv[i + 1] : undefined; };
  const pairs = Number(arg('--pairs') || 1000);
  const restart = arg('--restart') || null;
  if (!Number.isInteger(pairs) || pairs < 1) throw new Error('--pairs takes a whole number');
  if (restart && !['search', 'submit'].includes(restart)) throw new Error('--restart takes search or submit');
  const started = Date.now();
  const r = await playPairs({ pairs, restart, log: (m) => console.error(`${((Date.now() - started) / 1000).toFixed(1)} s: ${m}`) });
  console.log(summary(r));
  const texts = new Map();
  for (const t of r.refusals) texts.set(t, (texts.get(t) || 0) + 1);
  console.log(`refusals ${r.refusals.length}${[...texts].map(([t, c]) => `\n  ${c} × ${t}`).join('')}`);
  console.log(`setMyScore until answered (re-sends included): p50 ${r.submitMs.p50} ms, p99 ${r.submitMs.p99} ms, max ${r.submitMs.max} ms`);
  console.log(`matches ${r.matches}, ${((Date.now() - started) / 1000).toFixed(1)} s in all`);
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e.stack || e.message);
    process.exit(1);
  });
}

module.exports = { playPairs, summary, tallyOff };
