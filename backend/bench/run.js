'use strict';
// Throughput and p99 latency of a trivial function, setMyScore and getMyMatches with 50
// connections, against the world named by WICKORA_SETTINGS (start it with scripts/backend up).
const autocannon = require('autocannon');
const { settings, run, newPlayer } = require('../test/helpers');

const CONNECTIONS = 50;
const SECONDS = Number(process.env.BENCH_SECONDS || 10);

function headers(token) {
  return { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'X-Parse-Session-Token': token, 'Content-Type': 'application/json' };
}

async function inBatches(n, size, fn) {
  const out = [];
  for (let i = 0; i < n; i += size) out.push(...await Promise.all(Array.from({ length: Math.min(size, n - i) }, (_, k) => fn(i + k))));
  return out;
}

function fire(title, opts) {
  return new Promise((resolve, reject) => {
    autocannon({ url: `${settings.origin}${opts.path}`, connections: CONNECTIONS, method: 'POST', ...opts }, (err, r) => {
      if (err) return reject(err);
      resolve({ title, rps: r.requests.average, p99: r.latency.p99, non2xx: r.non2xx, errors: r.errors, total: r.requests.total });
    });
  });
}

async function main() {
  const players = await inBatches(40, 20, () => newPlayer());
  // Fresh accepted matches, so every setMyScore is a real first or deciding submission.
  const matchCount = Number(process.env.BENCH_MATCHES || 3000);
  const matches = await inBatches(matchCount, 20, async (i) => {
    const a = players[(2 * i) % players.length], b = players[(2 * i + 1) % players.length];
    const m = await run('createChallengeMatch', { categoryName: i % 2 ? 'IPL' : 'Questions', player2Id: b.id }, a.token);
    await run('joinChallengeMatch', { matchId: m.objectId }, b.token);
    return { id: m.objectId, a, b };
  });
  const reader = players[0];

  const results = [];
  results.push(await fire('trivial function (ping)', {
    path: '/1/functions/ping', headers: headers(reader.token), body: '{}', duration: SECONDS,
  }));
  let next = 0;
  results.push(await fire('setMyScore', {
    path: '/1/functions/setMyScore', amount: matches.length * 2,
    requests: [{
      setupRequest: (req) => {
        const k = next++;
        const m = matches[Math.floor(k / 2) % matches.length];
        const who = k % 2 ? m.b : m.a;
        return { ...req, headers: headers(who.token), body: JSON.stringify({ matchId: m.id, matchScore: String(20 + (k % 40)) }) };
      },
    }],
  }));
  results.push(await fire('getMyMatches', {
    path: '/1/functions/getMyMatches', headers: headers(reader.token), body: JSON.stringify({ numberOfRecords: 10 }), duration: SECONDS,
  }));

  const base = results[0].rps;
  console.log(`connections: ${CONNECTIONS}; getMyMatches lists ${(await run('getMyMatches', { numberOfRecords: 10 }, reader.token)).length} matches`);
  console.log('function                    req/s    p99 ms   ratio to trivial   non-2xx');
  for (const r of results) {
    console.log(`${r.title.padEnd(26)} ${r.rps.toFixed(0).padStart(6)} ${String(r.p99).padStart(9)} ${(r.rps / base).toFixed(2).padStart(12)} ${String(r.non2xx).padStart(13)}`);
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
