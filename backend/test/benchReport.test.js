'use strict';
// bench/report.js: a measurement with bad requests is printed but never counted. A load that ran
// out of matches answers its bad requests faster than real ones, so counting it inflated the one
// process's setMyScore rate and every ratio taken over it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startReport } = require('../bench/report');

const taken = (title, rps, bad = 0) => ({
  title, rps, bad, seconds: 8, p50: 1, p99: 2, nodeMs: 0.5, pgMs: 0.5, nginxMs: 0, loadMs: 0, gcMs: null,
  voluntary: 0, involuntary: 0, waitShare: 0, commits: 0, walBytes: 0, shares: null, statements: [],
});

function summaryOf(rounds) {
  const lines = [];
  const log = console.log;
  console.log = (line) => lines.push(String(line));
  try {
    const report = startReport();
    rounds.forEach((results, round) => {
      for (const [key, r] of results) report.add(round, key, r);
    });
    report.summary([], []);
  } finally {
    console.log = log;
  }
  return lines.join('\n');
}

test('a bad measurement is left out of the medians and the ratios', () => {
  const out = summaryOf([
    [['1', taken('trivial (ping)', 1000)], ['1', taken('setMyScore', 900)], ['4', taken('setMyScore', 3600)]],
    [['1', taken('trivial (ping)', 1000)], ['1', taken('setMyScore', 2000, 3097)], ['4', taken('setMyScore', 3600)]],
  ]);
  assert.match(out, /setMyScore, 1: req\/s 900;/);
  assert.match(out, /setMyScore \/ trivial, 1 process: 0\.90\n/);
  assert.match(out, /4 servers \/ 1: .*setMyScore 4\.00$/m);
});

test('a cell with no measurement counted says so', () => {
  const out = summaryOf([[['1', taken('trivial (ping)', 1000)], ['1', taken('setMyScore', 2000, 5)], ['4', taken('setMyScore', 3600)]]]);
  assert.match(out, /4 servers \/ 1: .*setMyScore none counted/);
});
