'use strict';
// The board page's statement is kept per entry of Parse's schema cache (lib/boardRoute.js): a
// schema change, which puts new entries, must give a new statement, and nothing is kept when
// Parse reloads its schema by time or holds none.
const test = require('node:test');
const assert = require('node:assert/strict');
const SchemaCache = require('parse-server/lib/Adapters/Cache/SchemaCache').default;
const { planCache } = require('../lib/boardRoute');

const CLP = { find: { '*': true }, protectedFields: {} };
const entry = (fields) => ({ className: 'CountryRank', fields: { objectId: { type: 'String' }, cumulativeScore: { type: 'Number' }, ...fields }, classLevelPermissions: CLP });

// A config whose loadSchema reads Parse's schema cache, as Parse's does, and counts its loads.
function fakeConfig(adapter = {}) {
  const config = { applicationId: 'plan-test', loads: 0 };
  config.database = {
    adapter,
    loadSchema: async () => {
      config.loads += 1;
      const cached = SchemaCache.get('CountryRank');
      return { schemaData: cached ? { CountryRank: cached } : {} };
    },
  };
  return config;
}

test('a board statement is made again for every schema change, and only kept while the schema is cached', async (t) => {
  const saved = SchemaCache.all();
  t.after(() => SchemaCache.put(saved));
  const plain = entry({});
  const withName = entry({ countryName: { type: 'String' } });
  const cases = [
    // [what, adapter, the schema cache before each of three reads ('keep': as it was), loads after each]
    ['unchanged schema', {}, [[plain], 'keep', 'keep'], [1, 1, 1]],
    ['a field added between reads', {}, [[plain], [withName], 'keep'], [1, 2, 2]],
    ['the same fields loaded again', {}, [[plain], [entry({})], 'keep'], [1, 2, 2]],
    ['a schema cache lifetime', { schemaCacheTtl: 5 }, [[plain], 'keep', 'keep'], [1, 2, 3]],
    ['no schema cached', {}, ['clear', 'keep', 'keep'], [1, 2, 3]],
  ];
  for (const [what, adapter, caches, loads] of cases) {
    const planFor = planCache();
    const config = fakeConfig(adapter);
    const texts = [];
    for (const [i, cache] of caches.entries()) {
      if (cache === 'clear') SchemaCache.clear();
      else if (cache !== 'keep') SchemaCache.put(cache);
      const plan = await planFor(config, 'CountryRank');
      texts.push(plan && plan.text);
      assert.equal(config.loads, loads[i], `${what}: loads after read ${i + 1}`);
    }
    if (what === 'a field added between reads') {
      assert.ok(!texts[0].includes('"countryName"') && texts[1].includes('"countryName"') && texts[2] === texts[1], what);
    }
  }
});
