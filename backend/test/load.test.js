'use strict';
// Many random matches at once, players from many countries, both scores of a match at the same
// moment, and a restart of Parse Server in the middle: nothing lost, doubled, wrong or stuck.
// bench/load.js is the same check at full size (1,000 pairs by default).
const test = require('node:test');
const assert = require('node:assert/strict');
const { playPairs, summary } = require('../bench/load');

const clean = (pairs) => `pairs ${pairs}: lost 0, double 0, wrong 0, stuck 0, tally off 0`;

test('200 concurrent random matches across many countries lose and double nothing', async () => {
  const r = await playPairs({ pairs: 200 });
  assert.equal(summary(r), clean(200));
  assert.deepEqual(r.refusals, []);
});

test('a restart of Parse Server while 100 matches submit loses no score and no answer', async () => {
  const r = await playPairs({ pairs: 100, restart: 'submit' });
  assert.equal(summary(r), clean(100));
  assert.deepEqual(r.refusals, []);
});
