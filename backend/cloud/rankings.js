'use strict';
// Totals behind the rankings: each player's score, record and country, added once per
// decided match inside the deciding transaction. Agents are left out of every ranking.
const crypto = require('crypto');
const v = require('./validate');

const ALNUM = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
function newObjectId() {
  let s = '';
  const bytes = crypto.randomBytes(20);
  for (let i = 0; s.length < 10; i++) if (bytes[i] < 248) s += ALNUM[bytes[i] % 62];
  return s.padEnd(10, 'x');
}

function outcome(status, key) {
  if (status === 'tie') return { wins: 0, draws: 1, losses: 0 };
  return status === key ? { wins: 1, draws: 0, losses: 0 } : { wins: 0, draws: 0, losses: 1 };
}

// The player board's tally: how many ranked players have a total in each whole point (level 0)
// and in each band of BAND points (level 1), for totals of 1 and more. A player's rank is then
// a sum over at most a few hundred tally rows and a count of the players within one point above,
// whatever the number of players. Kept in the deciding transaction, rebuilt at start-up.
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
    // Decisions wait meanwhile, so none is counted twice or lost.
    await client.query('LOCK TABLE "ScoreTally" IN EXCLUSIVE MODE');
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

const byText = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

// Every deciding transaction takes its rows in one order: the match (already locked by the
// caller), then the players by id, then the countries by name, then the tally by (level,
// bucket). Two matches with crossed players or countries then never wait on each other in a circle.
async function applyResult(db, { row, status, players }) {
  const people = ['player1', 'player2']
    .map((key) => ({ key, user: players[row[key]], score: row[`${key}Score`] }))
    .filter((p) => p.user && !p.user.isAgent)
    .sort((a, b) => byText(a.user.objectId, b.user.objectId));
  const countries = new Map();
  const moves = [];
  for (const { key, user, score } of people) {
    const o = outcome(status, key);
    const { rows: [before] } = await db.query('SELECT "cumulativeScore" FROM "_User" WHERE "objectId" = $1 FOR UPDATE', [user.objectId]);
    const { rows: [after] } = await db.query(
      `UPDATE "_User" SET "cumulativeScore" = COALESCE("cumulativeScore", 0) + $2,
              "gameStatus" = jsonb_build_object(
                'wins', COALESCE(("gameStatus"->>'wins')::int, 0) + $3,
                'draws', COALESCE(("gameStatus"->>'draws')::int, 0) + $4,
                'losses', COALESCE(("gameStatus"->>'losses')::int, 0) + $5),
              "updatedAt" = now()
        WHERE "objectId" = $1 RETURNING "cumulativeScore"`, [user.objectId, score, o.wins, o.draws, o.losses]);
    if (before && after) moves.push([before.cumulativeScore, -1], [after.cumulativeScore, 1]);
    const country = typeof user.countryName === 'string' ? user.countryName.trim() : '';
    if (country && country !== 'None') countries.set(country, (countries.get(country) || 0) + score);
  }
  for (const [country, score] of [...countries].sort(([a], [b]) => byText(a, b))) {
    await db.query(
      `INSERT INTO "CountryRank" ("objectId", "countryName", "cumulativeScore", "createdAt", "updatedAt", "_rperm", "_wperm")
       VALUES ($1, $2, $3, now(), now(), '{*}', '{}')
       ON CONFLICT ("countryName") DO UPDATE
         SET "cumulativeScore" = COALESCE("CountryRank"."cumulativeScore", 0) + EXCLUDED."cumulativeScore", "updatedAt" = now()`,
      [newObjectId(), country, score]);
  }
  await moveTally(db, moves);
}

// 1 + the number ranked above (equal totals share a rank): the bands above, the whole points
// above within the own band, and the players within the own point (an index range scan).
async function playerRank(db, me) {
  const { rows } = await db.query('SELECT "cumulativeScore", "isAgent" FROM "_User" WHERE "objectId" = $1', [me]);
  if (!rows.length || rows[0].isAgent) return null;
  const total = Number(rows[0].cumulativeScore) || 0;
  const point = Math.floor(total), band = Math.floor(total / BAND);
  const { rows: [above] } = await db.query(
    `SELECT (SELECT COALESCE(sum("players"), 0) FROM "ScoreTally" WHERE "level" = 1 AND "bucket" > $2)
          + (SELECT COALESCE(sum("players"), 0) FROM "ScoreTally" WHERE "level" = 0 AND "bucket" > $3 AND "bucket" < $4)
          + (SELECT count(*) FROM "_User" WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" > $1 AND "cumulativeScore" < $3 + 1)
          AS n`, [total, band, point, (band + 1) * BAND]);
  return Number(above.n) + 1;
}

async function countryRank(db, me) {
  const { rows } = await db.query(
    `SELECT c."cumulativeScore" FROM "_User" u JOIN "CountryRank" c ON c."countryName" = btrim(u."countryName")
      WHERE u."objectId" = $1`, [me]);
  if (!rows.length) return null;
  const { rows: above } = await db.query(
    'SELECT count(*)::int AS n FROM "CountryRank" WHERE "cumulativeScore" > $1', [rows[0].cumulativeScore || 0]);
  return above[0].n + 1;
}

function register(ctx) {
  const { Parse } = ctx;
  // Whatever a client asks, a query in score order (the player board) never lists an agent.
  Parse.Cloud.beforeFind(Parse.User, (request) => {
    const { order } = request.query.toJSON();
    const keys = typeof order === 'string' ? order.split(',').map((k) => k.trim().replace(/^-/, '')) : [];
    if (keys.includes('cumulativeScore')) request.query.notEqualTo('isAgent', true);
  });
  Parse.Cloud.afterDelete(Parse.User, async (request) => {
    if (request.object.get('isAgent') === true) return;
    await moveTally(ctx.db, [[request.object.get('cumulativeScore'), -1]]);
  });
  Parse.Cloud.define('getMyRank', async (request) => {
    const me = v.signedIn(Parse, request, 'see your rank');
    const { board } = v.params(request);
    if (board !== 'users' && board !== 'CountryRank') throw v.refuse(Parse, 'Please choose a ranking: CountryRank or users.');
    return { rank: await (board === 'users' ? playerRank : countryRank)(ctx.db, me) };
  });
}

module.exports = { register, applyResult, rebuildTally, outcome, newObjectId };
