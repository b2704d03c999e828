'use strict';
// CPU time of a world's parts, from /proc: its server processes, PostgreSQL (the postmaster
// and its backends) and nginx, in clock ticks, so a benchmark can give each part's CPU per request; and
// the server processes' GC pauses when they run with bench/gcWatch.js, and their wait for a core.
const fs = require('fs');
const path = require('path');
const { serverPids } = require('./pin');

const TICKS_PER_MS = 100 / 1000; // USER_HZ

function stat(pid) {
  try {
    const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = f.slice(f.lastIndexOf(')') + 2).split(' ');
    return { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
  } catch {
    return null;
  }
}

function cpuTicks(world) {
  const postmaster = Number(fs.readFileSync(path.join(world, 'pg', 'postmaster.pid'), 'utf8').split('\n')[0]);
  // Every nginx of the world: its own and the bench's fronts.
  const masters = new Set(fs.readdirSync(world).filter((f) => /^nginx(-\d+)?\.pid$/.test(f)).map((f) => {
    try { return Number(fs.readFileSync(path.join(world, f), 'utf8')); } catch { return 0; }
  }));
  let node = 0, pg = 0, nginx = 0;
  for (const pid of serverPids(world)) node += (stat(pid) || { ticks: 0 }).ticks;
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    const s = stat(d);
    if (s && (Number(d) === postmaster || s.ppid === postmaster)) pg += s.ticks;
    else if (s && (masters.has(Number(d)) || masters.has(s.ppid))) nginx += s.ticks;
  }
  return { node, pg, nginx };
}

// Nanoseconds the server processes' main threads (their event loops) were ready to run but
// waited for a core (/proc/PID/schedstat): on a shared machine, the time other work took.
function runQueueWait(world) {
  let ns = 0;
  for (const pid of serverPids(world)) {
    try { ns += Number(fs.readFileSync(`/proc/${pid}/schedstat`, 'utf8').split(' ')[1]); } catch { /* gone */ }
  }
  return ns;
}

const gcFile = (world, pid) => path.join(world, `gc-${pid}.json`);

// GC pause totals { ms, count, scavengeMs, markCompactMs } summed over the server processes, or
// null when one of them does not run bench/gcWatch.js (to any other process SIGUSR2 is fatal, so
// the command line is checked first).
async function gcPauses(world) {
  const each = await gcPausesEach(world);
  if (!each) return null;
  const sum = { ms: 0, count: 0, scavengeMs: 0, markCompactMs: 0, requests: 0 };
  for (const t of each) for (const k of Object.keys(sum)) sum[k] += t[k];
  return sum;
}

// The same, one entry a server process (in the order of serverPids).
async function gcPausesEach(world) {
  const pids = serverPids(world);
  const watched = (pid) => { try { return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('gcWatch'); } catch { return false; } };
  if (!pids.length || !pids.every(watched)) return null;
  for (const pid of pids) {
    fs.rmSync(gcFile(world, pid), { force: true });
    process.kill(pid, 'SIGUSR2');
  }
  const each = [];
  for (const pid of pids) {
    let text = null;
    for (let i = 0; i < 20 && text === null; i += 1) {
      try { text = fs.readFileSync(gcFile(world, pid), 'utf8'); } catch { await new Promise((r) => { setTimeout(r, 10); }); }
    }
    if (text === null) return null;
    each.push({ requests: 0, ...JSON.parse(text) });
  }
  return each;
}

// Per server process (in the order of serverPids): CPU ticks and context switches of all its
// threads (voluntary switches wait for work, involuntary ones lost the core to another thread),
// and the nanoseconds its main thread waited for a core.
function processCounters(world) {
  return serverPids(world).map((pid) => {
    const c = { pid, ticks: (stat(pid) || { ticks: 0 }).ticks, voluntary: 0, involuntary: 0, waitNs: 0 };
    // The event loop's thread ready to run but waiting for its core.
    try { c.waitNs = Number(fs.readFileSync(`/proc/${pid}/schedstat`, 'utf8').split(' ')[1]); } catch { /* gone */ }
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { /* gone */ }
    for (const t of tasks) {
      try {
        const s = fs.readFileSync(`/proc/${pid}/task/${t}/status`, 'utf8');
        c.voluntary += Number(/^voluntary_ctxt_switches:\s+(\d+)/m.exec(s)[1]);
        c.involuntary += Number(/^nonvoluntary_ctxt_switches:\s+(\d+)/m.exec(s)[1]);
      } catch { /* thread gone */ }
    }
    return c;
  });
}

module.exports = { cpuTicks, TICKS_PER_MS, gcPauses, gcPausesEach, gcFile, runQueueWait, processCounters };
