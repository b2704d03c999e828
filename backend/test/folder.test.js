'use strict';
// cloud/rankings.js folder: decisions answered while a fold runs go together into the next one.
// An answer must never come before the fold that holds its match, no match may be folded twice
// or left out, and a failed fold must neither hold the answers back nor stop the folds after it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { folder } = require('../cloud/rankings');

// A database whose folds end when the test says so; answers what each fold was asked to take.
function heldDb() {
  const folds = [];
  const db = {
    query: ({ values: [matches] }) => new Promise((resolve, reject) => {
      folds.push({ matches, end: () => resolve({ rows: [{ n: matches.length }] }), fail: (e) => reject(e) });
    }),
  };
  return { db, folds };
}
const settle = () => new Promise((resolve) => { setImmediate(resolve); });
const quietLog = () => { const warned = []; return { warned, warn: (line) => warned.push(line) }; };

test('decisions waiting on a running fold are folded together after it, each once, and answered after their own fold', async () => {
  const { db, folds } = heldDb();
  const fold = folder(db, quietLog());
  const answered = new Set();
  const ask = (id) => fold(id).then(() => answered.add(id));
  const first = ask('m0');
  await settle();
  const later = Array.from({ length: 250 }, (_, i) => ask(`m${i + 1}`));
  await settle();
  assert.deepEqual(folds.map((f) => f.matches.length), [1], 'the others wait for the running fold');
  folds[0].end();
  await first;
  assert.deepEqual([...answered], ['m0']);
  await settle();
  assert.deepEqual(folds.map((f) => f.matches.length), [1, 200], 'the next fold takes the waiting ones, at most 200');
  assert.equal(answered.size, 1, 'nobody answered before the fold holding their match ended');
  folds[1].end();
  await settle();
  folds[2].end();
  await Promise.all(later);
  const taken = folds.flatMap((f) => f.matches);
  assert.equal(new Set(taken).size, 251);
  assert.equal(taken.length, 251, 'no match folded twice');
});

test('a failed fold answers its decisions, names each match, and the next fold still runs', async () => {
  const { db, folds } = heldDb();
  const log = quietLog();
  const fold = folder(db, log);
  const first = fold('a');
  await settle();
  const second = fold('b');
  folds[0].fail(new Error('lock timeout'));
  await first;
  assert.equal(log.warned.length, 1);
  assert.match(log.warned[0], /match a failed \(lock timeout\)/);
  await settle();
  assert.deepEqual(folds[1].matches, ['b']);
  folds[1].end();
  await second;
  const third = fold('c');
  await settle();
  assert.deepEqual(folds[2].matches, ['c'], 'an idle folder starts a fold at once');
  folds[2].end();
  await third;
});
