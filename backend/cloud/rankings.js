'use strict';
// Totals behind the rankings: each player's score, record and country, added once per
// decided match inside the deciding transaction. Agents are left out of every ranking.
const crypto = require('crypto');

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

const byText = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

// Every deciding transaction takes its rows in one order: the match (already locked by the
// caller), then the players by id, then the countries by name. Two matches with crossed
// players or countries then never wait on each other in a circle.
async function applyResult(db, { row, status, players }) {
  const people = ['player1', 'player2']
    .map((key) => ({ key, user: players[row[key]], score: row[`${key}Score`] }))
    .filter((p) => p.user && !p.user.isAgent)
    .sort((a, b) => byText(a.user.objectId, b.user.objectId));
  const countries = new Map();
  for (const { key, user, score } of people) {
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
}

module.exports = { applyResult, outcome, newObjectId };
