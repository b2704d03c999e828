'use strict';
// Pins the parts of a benchmark to cores of their own with taskset, so the load generator,
// nginx, PostgreSQL and each Parse Server process do not take each other's cores (and with
// BENCH_NICE raises their priority, below). BENCH_CPUS
// names the cores, e.g. on 15 cores:
//   BENCH_CPUS="load=0-1 nginx=2-3 pg=4-9 servers=10,11,12,13"
// Server process i gets the i-th core of its list. Without BENCH_CPUS nothing is pinned.
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');

const CPUS = Object.fromEntries((process.env.BENCH_CPUS || '').split(/\s+/).filter(Boolean).map((part) => {
  const [k, v] = part.split('=');
  if (!['load', 'nginx', 'pg', 'servers'].includes(k) || !/^[\d,-]+$/.test(v || '')) throw new Error(`BENCH_CPUS: cannot read "${part}"`);
  return [k, v];
}));

function parentOf(pid) {
  try {
    const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(f.slice(f.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null;
  }
}

function childrenOf(pid) {
  return fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d) && parentOf(d) === pid).map(Number);
}

// BENCH_NICE="-10": the pinned parts run at that priority (every thread; later threads and
// PostgreSQL's later backends inherit it), so on a shared machine other work on their cores
// yields to them and moves elsewhere. Unset, priorities stay as they are.
const NICE = process.env.BENCH_NICE;
if (NICE !== undefined && !/^-?\d+$/.test(NICE)) throw new Error(`BENCH_NICE: not a number "${NICE}"`);

function pinTo(cpus, pids) {
  for (const pid of pids) {
    execFileSync('taskset', ['-a', '-p', '-c', cpus, String(pid)], { stdio: 'ignore' });
    if (NICE === undefined) continue;
    let tasks = [];
    try { tasks = fs.readdirSync(`/proc/${pid}/task`); } catch { /* gone */ }
    for (const t of tasks) execFileSync('renice', ['-n', NICE, '-p', t], { stdio: 'ignore' });
  }
}

// The world's server processes, in the order of their numbers.
function serverPids(world) {
  return fs.readdirSync(world).filter((f) => /^server(-\d+)?\.pid$/.test(f))
    .sort((a, b) => a.localeCompare(b, 'en', { numeric: true }))
    .map((f) => Number(fs.readFileSync(path.join(world, f), 'utf8')));
}

// Each server process to one core, nginx's master and workers, PostgreSQL's postmaster and its
// backends (backends forked later inherit the postmaster's cores).
function pinWorld(world) {
  if (CPUS.servers) {
    const cores = CPUS.servers.split(',');
    serverPids(world).forEach((pid, i) => pinTo(cores[i % cores.length], [pid]));
  }
  pinNginx(path.join(world, 'nginx.pid'));
  if (CPUS.pg) {
    const postmaster = Number(fs.readFileSync(path.join(world, 'pg', 'postmaster.pid'), 'utf8').split('\n')[0]);
    pinTo(CPUS.pg, [postmaster, ...childrenOf(postmaster)]);
  }
}

// An nginx master and its workers, from its pid file.
function pinNginx(pidFile) {
  if (CPUS.nginx && fs.existsSync(pidFile)) {
    const master = Number(fs.readFileSync(pidFile, 'utf8'));
    pinTo(CPUS.nginx, [master, ...childrenOf(master)]);
  }
}

// Load generator threads for timed loads: BENCH_LOAD_THREADS, or the cores BENCH_CPUS gives it,
// at most a count that divides the connections.
function loadThreads(connections) {
  const cores = (CPUS.load || '0').split(',').reduce((n, part) => {
    const [a, b] = part.split('-').map(Number);
    return n + (b === undefined ? 1 : b - a + 1);
  }, 0);
  for (let t = Math.min(Number(process.env.BENCH_LOAD_THREADS || cores), connections); t > 1; t -= 1) if (connections % t === 0) return t;
  return 1;
}

// The load generator: this process.
function pinLoad() {
  if (CPUS.load) pinTo(CPUS.load, [process.pid]);
}

module.exports = { CPUS, pinTo, pinWorld, pinNginx, pinLoad, loadThreads, serverPids };
