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

async function applyResult(db, { row, status, players }) {
  for (const key of ['player1', 'player2']) {
    const user = players[row[key]];
    if (!user || user.isAgent) continue;
    const score = row[`${key}Score`];
    const o = outcome(status, key);
    await db.query(
      `UPDATE "_User" SET "cumulativeScore" = COALESCE("cumulativeScore", 0) + $2,
              "gameStatus" = jsonb_build_object(
                'wins', COALESCE(("gameStatus"->>'wins')::int, 0) + $3,
                'draws', COALESCE(("gameStatus"->>'draws')::int, 0) + $4,
                'losses', COALESCE(("gameStatus"->>'losses')::int, 0) + $5),
              "updatedAt" = now()
        WHERE "objectId" = $1`, [user.objectId, score, o.wins, o.draws, o.losses]);
    const country = typeof user.countryName === 'string' ? user.countryName.trim() : '';
    if (country && country !== 'None') {
      await db.query(
        `INSERT INTO "CountryRank" ("objectId", "countryName", "cumulativeScore", "createdAt", "updatedAt", "_rperm", "_wperm")
         VALUES ($1, $2, $3, now(), now(), '{*}', '{}')
         ON CONFLICT ("countryName") DO UPDATE
           SET "cumulativeScore" = COALESCE("CountryRank"."cumulativeScore", 0) + EXCLUDED."cumulativeScore", "updatedAt" = now()`,
        [newObjectId(), country, score]);
    }
  }
}

// 1 + the number ranked above (equal totals share a rank). Both counts walk the score
// indexes made at start-up from the given total upwards, never the whole table.
async function playerRank(db, me) {
  const { rows } = await db.query('SELECT "cumulativeScore", "isAgent" FROM "_User" WHERE "objectId" = $1', [me]);
  if (!rows.length || rows[0].isAgent) return null;
  const { rows: above } = await db.query(
    'SELECT count(*)::int AS n FROM "_User" WHERE "isAgent" IS NOT TRUE AND "cumulativeScore" > $1', [rows[0].cumulativeScore || 0]);
  return above[0].n + 1;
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
  Parse.Cloud.define('getMyRank', async (request) => {
    const me = v.signedIn(Parse, request, 'see your rank');
    const { board } = v.params(request);
    if (board !== 'users' && board !== 'CountryRank') throw v.refuse(Parse, 'Please choose a ranking: CountryRank or users.');
    return { rank: await (board === 'users' ? playerRank : countryRank)(ctx.db, me) };
  });
}

module.exports = { register, applyResult, outcome, newObjectId };
