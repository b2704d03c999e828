'use strict';
// Loaded into each server process for a benchmark (scripts/backend up with
// WICKORA_SERVER_FLAGS="--require ./backend/bench/gcWatch.js"): sums the GC pauses V8 reports and
// counts the HTTP requests the process took, and on SIGUSR2 writes the running totals where
// bench/cpu.js's gcPauses reads them.
const fs = require('fs');
const diagnostics = require('diagnostics_channel');
const { PerformanceObserver, constants } = require('perf_hooks');
const { gcFile } = require('./cpu');

const totals = { ms: 0, count: 0, scavengeMs: 0, markCompactMs: 0, requests: 0 };
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) {
    totals.ms += e.duration;
    totals.count += 1;
    const kind = e.detail && e.detail.kind;
    if (kind === constants.NODE_PERFORMANCE_GC_MINOR) totals.scavengeMs += e.duration;
    else if (kind === constants.NODE_PERFORMANCE_GC_MAJOR) totals.markCompactMs += e.duration;
  }
}).observe({ entryTypes: ['gc'] });
diagnostics.subscribe('http.server.request.start', () => { totals.requests += 1; });

process.on('SIGUSR2', () => {
  const file = gcFile(process.env.WICKORA_WORLD_DIR, process.pid);
  try {
    fs.writeFileSync(`${file}.tmp`, JSON.stringify(totals));
    fs.renameSync(`${file}.tmp`, file);
  } catch { /* the bench then shows no GC figure */ }
});
