'use strict';
// Several modules' handlers for one trigger of one class all run (Parse itself keeps the last).
const test = require('node:test');
const assert = require('node:assert/strict');
const { chainAfterTriggers } = require('../cloud/triggers');

function fakeParse() {
  const registered = new Map();
  const Cloud = { afterDelete: (cls, handler) => registered.set(typeof cls === 'string' ? cls : cls.className, handler) };
  return { Parse: { Cloud }, registered };
}

test('every afterDelete handler of a class runs; a failing one stops none and is reported', async () => {
  const { Parse, registered } = fakeParse();
  chainAfterTriggers({ Parse });
  const ran = [];
  const User = { className: '_User' };
  Parse.Cloud.afterDelete(User, async () => { ran.push('friends'); throw new Error('friends failed'); });
  Parse.Cloud.afterDelete('_User', async () => { ran.push('tally'); });
  Parse.Cloud.afterDelete('Match', async () => { ran.push('match'); });
  await assert.rejects(registered.get('_User')({}), /friends failed/);
  assert.deepEqual(ran, ['friends', 'tally']);
  await registered.get('Match')({});
  assert.deepEqual(ran, ['friends', 'tally', 'match']);
});
