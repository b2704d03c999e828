'use strict';
// CPU time of a world's parts, from /proc: its server processes and PostgreSQL (the postmaster
// and its backends), in clock ticks, so a benchmark can give each part's CPU per request.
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
  let node = 0, pg = 0;
  for (const pid of serverPids(world)) node += (stat(pid) || { ticks: 0 }).ticks;
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    const s = stat(d);
    if (s && (Number(d) === postmaster || s.ppid === postmaster)) pg += s.ticks;
  }
  return { node, pg };
}

module.exports = { cpuTicks, TICKS_PER_MS };
