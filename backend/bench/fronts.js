'use strict';
// More nginx front ends on a running world of N server processes, each to the first k of them
// (k < N), so a benchmark can measure 1, 2 and 4 processes in turns on the same processes and
// the same database. Each is the world's own nginx.conf with its upstream cut to k servers, a
// port of its own and its own pid, log and temp folders.
const fs = require('fs');
const net = require('net');
const path = require('path');
const { execFileSync } = require('child_process');

function freePort(host) {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, host, () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

function frontConf(conf, world, k, host, port) {
  let kept = 0;
  const lines = conf.split('\n').filter((l) => !/^\s*server 127\.0\.0\.1:\d+/.test(l) || ++kept <= k);
  if (kept < k) throw new Error(`the world has ${kept} server processes, not ${k}`);
  const tmp = path.join(world, `nginx-tmp-${k}`);
  return lines.join('\n')
    .replace(/^pid .*;$/m, `pid ${path.join(world, `nginx-${k}.pid`)};`)
    .replace(/^error_log .*;$/m, `error_log ${path.join(world, `nginx-${k}.log`)} warn;`)
    .replace(/_temp_path \S+\/nginx-tmp\//g, `_temp_path ${tmp}/`)
    .replace(/^(\s*listen )\S+( .*;)$/m, `$1${host}:${port}$2`);
}

// Starts a front for each k of `counts`; answers { origin(k), pidFile(k), stop() }.
async function startFronts(world, host, counts) {
  const conf = fs.readFileSync(path.join(world, 'nginx.conf'), 'utf8');
  const origins = new Map();
  const stop = () => {
    for (const k of origins.keys()) {
      const pidFile = path.join(world, `nginx-${k}.pid`);
      try { process.kill(Number(fs.readFileSync(pidFile, 'utf8')), 'SIGQUIT'); } catch { /* not running */ }
    }
  };
  try {
    for (const k of counts) {
      const port = await freePort(host);
      const text = frontConf(conf, world, k, host, port);
      const file = path.join(world, `nginx-${k}.conf`);
      const tmp = path.join(world, `nginx-tmp-${k}`);
      fs.mkdirSync(tmp, { recursive: true });
      // As root, nginx's workers run as the user the world's own temp folder belongs to.
      const owner = fs.statSync(path.join(world, 'nginx-tmp'));
      fs.chownSync(tmp, owner.uid, owner.gid);
      fs.writeFileSync(file, text);
      execFileSync('nginx', ['-q', '-e', path.join(world, `nginx-${k}.log`), '-c', file, '-p', world], { stdio: 'inherit' });
      origins.set(k, `http://${host}:${port}`);
    }
  } catch (e) {
    stop();
    throw e;
  }
  return { origin: (k) => origins.get(k), pidFile: (k) => path.join(world, `nginx-${k}.pid`), stop };
}

module.exports = { startFronts, frontConf };
