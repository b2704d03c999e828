'use strict';
// Totals behind the rankings. A decided match adds to each player's score and record inside
// its deciding statement (wickora_submit_score, lib/matchSql.js) and queues its amounts for
// the countries; the queue is folded into CountryRank right after, by one fold at a time, so
// the many matches of a country never wait on that country's row. Agents are left out.
const FOLDS_PER_CALL = 20;
const SWEEP_MS = 1000;

// Folds the queue until it is empty or another fold runs: that one looks again when it ends,
// so an amount queued while it ran is not left behind.
async function foldCountryTotals(ctx) {
  try {
    for (let i = 0; i < FOLDS_PER_CALL; i++) {
      const { rows } = await ctx.db.query({ name: 'fold-country-totals', text: 'SELECT wickora_fold_country_totals() AS n' });
      if (rows[0].n <= 0) return;
    }
  } catch (e) {
    // The amounts stay queued; the next fold or the sweep adds them.
    ctx.log.warn(`country totals: fold failed (${e.message}); the sweep adds them later`);
  }
}

// Picks up what a process that stopped between a decision and its fold left queued.
function sweepCountryTotals(ctx) {
  const timer = setInterval(() => { foldCountryTotals(ctx); }, SWEEP_MS);
  timer.unref();
  return () => clearInterval(timer);
}

module.exports = { foldCountryTotals, sweepCountryTotals };
