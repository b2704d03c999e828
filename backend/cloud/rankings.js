'use strict';
// Totals behind the rankings. A decided match adds to each player's score and record inside
// its deciding statement (wickora_submit_score, lib/matchSql.js) and queues its amounts for
// the countries; the queue is folded into CountryRank right after, by one fold at a time, so
// the many matches of a country never wait on that country's row. Agents are left out.
const FOLD_ATTEMPTS = 50;
const SWEEP_MS = 1000;

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

async function fold(ctx, matchId) {
  const { rows } = await ctx.db.query({ name: 'fold-country-totals', text: 'SELECT wickora_fold_country_totals($1) AS n', values: [matchId] });
  return rows[0].n;
}

// Returns once the match's amounts are in the country totals (its own fold or another's), so
// a player who looks right after the answer sees them.
async function foldCountryTotals(ctx, matchId) {
  try {
    for (let i = 0; i < FOLD_ATTEMPTS; i++) {
      if (await fold(ctx, matchId) >= 0) return;
      await pause(1 + Math.random() * 3); // another fold runs; it takes about a millisecond
    }
    ctx.log.warn(`country totals: match ${matchId} still queued after ${FOLD_ATTEMPTS} tries; the sweep adds it`);
  } catch (e) {
    // The amounts stay queued; the next fold or the sweep adds them.
    ctx.log.warn(`country totals: fold failed (${e.message}); the sweep adds them later`);
  }
}

// Picks up what a process that stopped between a decision and its fold left queued.
function sweepCountryTotals(ctx) {
  const timer = setInterval(() => {
    fold(ctx, null).catch((e) => ctx.log.warn(`country totals: sweep failed (${e.message})`));
  }, SWEEP_MS);
  timer.unref();
  return () => clearInterval(timer);
}

module.exports = { foldCountryTotals, sweepCountryTotals };
