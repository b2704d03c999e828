'use strict';
// Totals behind the rankings. A decided match adds to each player's score and record inside
// its deciding statement (wickora_submit_score, lib/matchSql.js), and queues its amounts for
// the countries and for the player board's tally; the queues are folded into CountryRank and
// ScoreTally right after, a few decisions at a time, so the many matches of a country, or of
// players with similar totals, never wait on one row through a durable commit. Agents are left out of every ranking.
const v = require('./validate');

const SWEEP_MS = 1000;

// The player board's tally: how many ranked players have a total in each whole point (level 0)
// and in each band of BAND points (level 1), for totals of 1 and more. A player's rank is then
// a sum over at most a few hundred tally rows and a count of the players within one point above,
// whatever the number of players. Kept by the deciding statement, rebuilt at start-up.
const BAND = 100;

function tallyKeys(total) {
  const t = Number(total) || 0;
  return t >= 1 ? [[0, Math.floor(t)], [1, Math.floor(t / BAND)]] : [];
}

// Applies +1/-1 moves in one statement, rows in (level, bucket) order.
async function moveTally(db, moves) {
  const delta = new Map();
  for (const [total, d] of moves) {
    for (const [level, bucket] of tallyKeys(total)) {
      const k = `${level}:${bucket}`;
      delta.set(k, (delta.get(k) || 0) + d);
    }
  }
  const rows = [...delta].filter(([, d]) => d !== 0).map(([k, d]) => [...k.split(':').map(Number), d])
    .sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  if (!rows.length) return;
  await db.query(
    `INSERT INTO "ScoreTally" ("level", "bucket", "players")
     SELECT * FROM unnest($1::smallint[], $2::bigint[], $3::int[]) ORDER BY 1, 2
     ON CONFLICT ("level", "bucket") DO UPDATE SET "players" = "ScoreTally"."players" + EXCLUDED."players"`,
    [rows.map((r) => r[0]), rows.map((r) => r[1]), rows.map((r) => r[2])]);
}

async function rebuildTally(pool) {
  const client = await pool.connect();
  await client.query('BEGIN');
  try {
    // Decisions and folds wait meanwhile, so none is counted twice or lost: what is queued is
    // in the players' totals already.
    await client.query('LOCK TABLE "ScoreTally", "ScoreTallyDelta" IN EXCLUSIVE MODE');
    await client.query('DELETE FROM "ScoreTallyDelta"');
    await client.query('DELETE FROM "ScoreTally"');
    await client.query(
      `INSERT INTO "ScoreTally" ("level", "bucket", "players")
       SELECT 0, floor("cumulativeScore"), count(*) FROM "_User" WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" >= 1 GROUP BY 2
       UNION ALL
       SELECT 1, floor("cumulativeScore" / ${BAND}), count(*) FROM "_User" WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" >= 1 GROUP BY 2`);
    await client.query('COMMIT');
  } catch (e) {
    await client.query('ROLLBACK').catch(() => {});
    throw e;
  } finally {
    client.release();
  }
}

async function fold(db, matches) {
  const { rows } = await db.query({ name: 'fold-totals', text: 'SELECT wickora_fold_totals($1) AS n', values: [matches] });
  return rows[0].n;
}

// Decisions answered while a fold runs wait for the next one, which takes all their matches:
// one fold of a few decisions locks each country's row once, where a fold each locked it once
// per decision. At most FOLD_BATCH matches a fold, so no statement grows without bound.
const FOLD_BATCH = 200;

function folder(db, log) {
  let waiting = [];
  let running = false;
  async function drain() {
    running = true;
    while (waiting.length) {
      const batch = waiting.slice(0, FOLD_BATCH);
      waiting = waiting.slice(FOLD_BATCH);
      try {
        await fold(db, batch.map((w) => w.matchId));
      } catch (e) {
        for (const w of batch) foldFailed(log, w.matchId, e.message);
      }
      for (const w of batch) w.done();
    }
    running = false;
  }
  return (matchId) => new Promise((resolve) => {
    waiting.push({ matchId, done: resolve });
    if (!running) drain();
  });
}

// Returns once the match's amounts are in the country totals and the tally (a fold of this
// process or the sweep), so a player who looks right after the answer sees them. A fold that
// fails leaves them queued, and the answer goes out.
function foldQueuedTotals(ctx, matchId) {
  if (!ctx.foldTotals) ctx.foldTotals = folder(ctx.db, ctx.log);
  return ctx.foldTotals(matchId);
}

// The amounts stay queued; the next fold or the sweep adds them.
function foldFailed(log, matchId, message) {
  log.warn(`queued totals: fold of match ${matchId} failed (${message}); the sweep adds them later`);
}

// Picks up what a process that stopped between a decision and its fold left queued.
function sweepQueuedTotals(ctx) {
  const timer = setInterval(() => {
    fold(ctx.db, null).catch((e) => ctx.log.warn(`queued totals: sweep failed (${e.message})`));
  }, SWEEP_MS);
  timer.unref();
  return () => clearInterval(timer);
}

// 1 + the number ranked above (equal totals share a rank): the bands above, the whole points
// above within the own band, and the players within the own point (an index range scan). The
// tally is read with its queue, in one statement, so a decision not yet folded counts (inlined, so
// each sum is an index range of the tally, not a copy of it). No row
// (an agent, or no such player): no rank.
const PLAYER_RANK_SQL = `
  WITH me AS (SELECT COALESCE("cumulativeScore", 0) AS total FROM "_User" WHERE "objectId" = $1 AND "isAgent" IS NOT TRUE),
       at AS (SELECT total, floor(total)::bigint AS point, floor(total / ${BAND})::bigint AS band FROM me),
       tally AS NOT MATERIALIZED (SELECT "level", "bucket", "players" FROM "ScoreTally" UNION ALL SELECT "level", "bucket", "players" FROM "ScoreTallyDelta")
  SELECT 1 + (SELECT COALESCE(sum("players"), 0) FROM tally WHERE "level" = 1 AND "bucket" > at.band)
           + (SELECT COALESCE(sum("players"), 0) FROM tally WHERE "level" = 0 AND "bucket" > at.point AND "bucket" < (at.band + 1) * ${BAND})
           + (SELECT count(*) FROM "_User" WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" > at.total AND "cumulativeScore" < at.point + 1)
         AS rank
    FROM at`;

// 1 + the countries with a higher total than the player's; none when the player's country has no row.
const COUNTRY_RANK_SQL = `
  SELECT 1 + (SELECT count(*) FROM "CountryRank" WHERE "cumulativeScore" > COALESCE(c."cumulativeScore", 0)) AS rank
    FROM "_User" u JOIN "CountryRank" c ON c."countryName" = btrim(u."countryName")
   WHERE u."objectId" = $1`;

async function rankOf(db, name, text, me) {
  const { rows } = await db.query({ name, text, values: [me] });
  return rows.length ? Number(rows[0].rank) : null;
}

const playerRank = (db, me) => rankOf(db, 'player-rank', PLAYER_RANK_SQL, me);
const countryRank = (db, me) => rankOf(db, 'country-rank', COUNTRY_RANK_SQL, me);

// Whatever a client asks, a query in score order (the player board) never lists an agent.
function agentFilter(request) {
  const { order } = request.query.toJSON();
  const keys = typeof order === 'string' ? order.split(',').map((k) => k.trim().replace(/^-/, '')) : [];
  if (keys.includes('cumulativeScore')) request.query.notEqualTo('isAgent', true);
}

// getMyRank's answer. `db`: where to read; the board route reads through a pool of its own.
async function myRank(ctx, request, db = ctx.db) {
  const me = v.signedIn(ctx.Parse, request, 'see your rank');
  const { board } = v.params(request);
  if (board !== 'users' && board !== 'CountryRank') throw v.refuse(ctx.Parse, 'Please choose a ranking: CountryRank or users.');
  return { rank: await (board === 'users' ? playerRank : countryRank)(db, me) };
}

// A deleted player's score leaves the player board's tally.
async function leaveTally(ctx, user) {
  if (user.get('isAgent') === true) return;
  await moveTally(ctx.db, [[user.get('cumulativeScore'), -1]]);
}

function register(ctx) {
  const { Parse } = ctx;
  Parse.Cloud.beforeFind(Parse.User, agentFilter);
  Parse.Cloud.define('getMyRank', (request) => myRank(ctx, request));
}

module.exports = { register, leaveTally, agentFilter, myRank, rebuildTally, folder, foldQueuedTotals, sweepQueuedTotals, BAND };
