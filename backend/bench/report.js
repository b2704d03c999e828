'use strict';
// bench/run.js's output: every measurement as it is taken (so a reader sees the noise between
// rounds), then per function and place the median of the rounds with their range, and the
// ratios taken within each round (median, range, each round's).
const row = (cells, widths) => cells.map((c, i) => String(c).padStart(widths[i])).join(' ');
const WIDTHS = [5, 30, 7, 7, 5, 6, 6, 8, 7, 8, 7, 6, 6, 6, 6, 7, 6, 6, 15, 4];
const HEAD = ['round', 'function', 'servers', 'req/s', 's', 'p50 ms', 'p99 ms', 'node ms', 'pg ms', 'nginx ms', 'load ms', 'gc ms', 'vol/r',
  'inv/r', 'wait%', 'commits', 'wal B', '/ping', 'share %', 'bad'];
const { statementLines } = require('./dbStats');

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// "1.92 (1.85-2.01: 1.85 1.92 2.01)": median, range and the rounds in order.
function spread(xs, digits = 2) {
  const f = (x) => x.toFixed(digits);
  if (!xs.length) return 'none counted';
  if (xs.length === 1) return f(xs[0]);
  return `${f(median(xs))} (${f(Math.min(...xs))}-${f(Math.max(...xs))}: ${xs.map(f).join(' ')})`;
}

function cells(round, key, r, ratio) {
  return [round, r.title, key, r.rps.toFixed(0), r.seconds.toFixed(1), r.p50, r.p99, r.nodeMs.toFixed(3), r.pgMs.toFixed(2), r.nginxMs.toFixed(3), r.loadMs.toFixed(3),
    r.gcMs === null ? '' : r.gcMs.toFixed(3), r.voluntary.toFixed(2), r.involuntary.toFixed(3), (100 * r.waitShare).toFixed(1),
    r.commits.toFixed(2), r.walBytes.toFixed(0), ratio,
    r.shares ? r.shares.map((x) => (100 * x).toFixed(0)).join('/') : '', r.bad];
}

function startReport() {
  const taken = []; // { round, key, r }
  let headed = false;
  const find = (round, key, title) => taken.find((t) => t.round === round && t.key === key && t.r.title === title);
  // A measurement with errors or refusals is printed but left out of every median and ratio: a
  // load that ran out of matches answers its bad requests faster than real ones.
  const counted = (round, key, title) => {
    const t = find(round, key, title);
    return t && !t.r.bad ? t : undefined;
  };
  const rounds = () => [...new Set(taken.map((t) => t.round))];

  function add(round, key, r) {
    if (!headed) { console.log(row(HEAD, WIDTHS)); headed = true; }
    const ping = find(round, key, 'trivial (ping)');
    taken.push({ round, key, r });
    console.log(row(cells(round + 1, key, r, ping ? (r.rps / ping.r.rps).toFixed(2) : '1.00'), WIDTHS));
    if (r.parts) console.log(`    each process in turn: ${r.parts.map((x) => x.rps.toFixed(0)).join(' / ')} req/s, node ms ${r.parts.map((x) => x.nodeMs.toFixed(3)).join(' / ')}`);
    if (r.waits) console.log(`    database sessions per sample: ${r.waits}`);
    if (r.statements.length) console.log(statementLines(r.statements).join('\n'));
  }

  // Per round: the value of `of` for (key, title) when both it and its reference were measured.
  function perRound(key, title, of) {
    return rounds().map((round) => of(round, counted(round, key, title))).filter((x) => x !== null);
  }

  function summary(history, sizes) {
    const keys = [...new Set(taken.map((t) => t.key))];
    const titles = [...new Set(taken.map((t) => t.r.title))];
    console.log('medians of the rounds (range: each round):');
    for (const key of keys) {
      for (const title of titles) {
        const got = taken.filter((t) => t.key === key && t.r.title === title && !t.r.bad).map((t) => t.r);
        if (!got.length) continue;
        const shares = got[0].shares ? `; share % ${got.map((r) => r.shares.map((x) => (100 * x).toFixed(0)).join('/')).join(' ')}` : '';
        const busy = `; busy % ${got.map((r) => (r.parts || [r]).flatMap((x) => x.busy).map((x) => (100 * x).toFixed(0)).join('/')).join(' ')}`;
        console.log(`  ${title}, ${key}: req/s ${spread(got.map((r) => r.rps), 0)}; node ms ${spread(got.map((r) => r.nodeMs), 3)}${shares}${busy}`);
      }
    }
    const ratio = (key, title, refKey, refTitle) => perRound(key, title, (round, t) => {
      const ref = counted(round, refKey, refTitle);
      return t && ref ? t.r.rps / ref.r.rps : null;
    });
    for (const title of titles.filter((t) => t !== 'trivial (ping)')) {
      console.log(`${title} / trivial, 1 process: ${spread(ratio('1', title, '1', 'trivial (ping)'))}`);
    }
    for (const key of keys.filter((k) => k !== '1' && k !== '1n')) {
      console.log(`${key} servers / 1: ${titles.map((title) => `${title} ${spread(ratio(key, title, '1', title))}`).join(', ')}`);
    }
    if (keys.includes('1n')) {
      const hop = perRound('1n', 'trivial (ping)', (round, t) => {
        const ref = counted(round, '1', 'trivial (ping)');
        return t && ref ? t.r.rps / (ref.r.parts ? ref.r.parts[0] : ref.r).rps : null;
      });
      console.log(`1 server behind nginx / the same reached directly, trivial (ping): ${spread(hop)}`);
    }
    if (history && history.length) {
      for (const r of history) console.log(row(cells('', '1', r, ''), WIDTHS));
      console.log(`getMyMatches median, ${sizes[sizes.length - 1]} matches / ${sizes[0]}: ${(history[history.length - 1].p50 / history[0].p50).toFixed(2)}`);
    }
  }
  return { add, summary };
}

module.exports = { startReport, median, spread };
