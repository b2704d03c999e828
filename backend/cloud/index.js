'use strict';
// Cloud Code: one module per concern, all sharing one context (database, relay, settings).
const { shieldFunctions } = require('./shield');
const { chainAfterTriggers } = require('./triggers');

const modules = [require('./users'), require('./pictures'), require('./questions'), require('./matches'), require('./friends'), require('./rankings')];

function registerCloud(ctx) {
  shieldFunctions(ctx);
  chainAfterTriggers(ctx);
  for (const m of modules) m.register(ctx);
  // The cheapest round trip through the function router: the benchmark's baseline.
  ctx.Parse.Cloud.define('ping', () => true);
}

module.exports = { registerCloud };
