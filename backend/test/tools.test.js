'use strict';
// The operators' tools: question files, backup and restore, the dashboard. A second fresh
// world of its own is the target of every round trip.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { Pool } = require('pg');
const { settings, rest, run, newPlayer, database } = require('./helpers');
const { flagPng } = require('../lib/images');

const scripts = path.join(__dirname, '..', '..', 'scripts');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'wickora-tools-'));
fs.chmodSync(tmp, 0o755);
const A = { settingsFile: process.env.WICKORA_SETTINGS, worldDir: process.env.WICKORA_WORLD_DIR, settings };
const B = { settingsFile: path.join(tmp, 'b-settings.json'), worldDir: path.join(tmp, 'b-world') };

function tool(w, script, ...args) {
  const r = spawnSync(path.join(scripts, script), args, {
    encoding: 'utf8', env: { ...process.env, WICKORA_SETTINGS: w.settingsFile, WICKORA_WORLD_DIR: w.worldDir },
  });
  return { status: r.status, out: r.stdout + r.stderr };
}
function ok(w, script, ...args) {
  const r = tool(w, script, ...args);
  assert.equal(r.status, 0, `${script} ${args.join(' ')}: ${r.out}`);
  return r.out;
}
const dbOf = (w) => (w === A ? database() : new Pool({
  host: '127.0.0.1', port: Number(w.settings.postgresPort), user: 'wickora', database: 'wickora', max: 2,
  password: fs.readFileSync(path.join(w.worldDir, 'pg-password'), 'utf8').trim(),
}));
async function query(w, sql, params) {
  const db = dbOf(w);
  try { return (await db.query(sql, params)).rows; } finally { await db.end(); }
}
const questionRows = (w) => query(w, `SELECT 'Questions' AS c, * FROM "Questions" UNION ALL SELECT 'IPL', * FROM "IPL" ORDER BY 2`);

test.before(() => {
  ok(B, 'make-settings');
  B.settings = JSON.parse(fs.readFileSync(B.settingsFile, 'utf8'));
  ok(B, 'backend', 'up');
});
test.after(() => {
  tool(B, 'backend', 'down');
  fs.rmSync(tmp, { recursive: true, force: true });
});

// The seeded question is whichever sorts first, so its texts may hold commas and quotes.
const csvField = (v) => (/[",\n]/.test(v) ? `"${v.replaceAll('"', '""')}"` : v);
const HEADER = 'category,question,option1,option2,option3,option4,answer,answerDetails,time,image';

test('question import: adds and corrects questions with pictures, and a second import changes nothing', async () => {
  const dir = path.join(tmp, 'good');
  fs.mkdirSync(path.join(dir, 'pics'), { recursive: true });
  const picture = flagPng('india', 120, 80);
  fs.writeFileSync(path.join(dir, 'pics', 'stump cam.png'), picture);
  const [seeded] = await query(A, 'SELECT * FROM "IPL" WHERE "image" IS NULL ORDER BY "objectId" LIMIT 1');
  const csv = [HEADER,
    'IPL,"Who keeps wicket, and bats ""at five""?",Dhoni,Pant,Saha,Karthik,Pant,"Two lines\nof detail",25,pics/stump cam.png',
    'Questions,Answer-only question?,Only,,,,Only,,,',
    ['IPL', seeded.question, seeded.answer, ...seeded.pOptions, seeded.answer, 'Corrected.', '', ''].map(csvField).join(','),
  ].join('\n');
  fs.writeFileSync(path.join(dir, 'q.csv'), csv);
  assert.match(ok(A, 'questions', 'import', path.join(dir, 'q.csv')), /2 added, 1 updated, 0 unchanged/);

  const [added] = await query(A, 'SELECT * FROM "IPL" WHERE "question" = $1', ['Who keeps wicket, and bats "at five"?']);
  assert.equal(added.answer, 'Pant');
  assert.deepEqual(added.pOptions, ['Dhoni', 'Saha', 'Karthik']);
  assert.equal(added.answerDetails, 'Two lines\nof detail');
  assert.equal(added.time, 25);
  const served = await fetch(`${settings.backendEndpoint}files/${settings.applicationId}/${added.image}`);
  assert.deepEqual(Buffer.from(await served.arrayBuffer()), picture);
  const [alone] = await query(A, 'SELECT * FROM "Questions" WHERE "question" = $1', ['Answer-only question?']);
  assert.deepEqual([alone.answer, alone.pOptions], ['Only', []]);
  const [fixed] = await query(A, 'SELECT * FROM "IPL" WHERE "objectId" = $1', [seeded.objectId]);
  assert.equal(fixed.answerDetails, 'Corrected.');

  const before = await questionRows(A);
  const files = fs.readdirSync(path.join(A.worldDir, 'files')).length;
  assert.match(ok(A, 'questions', 'import', path.join(dir, 'q.csv')), /0 added, 0 updated, 3 unchanged/);
  assert.deepEqual(await questionRows(A), before);
  assert.equal(fs.readdirSync(path.join(A.worldDir, 'files')).length, files, 'no picture uploaded twice');
});

test('question import: every bad row is named by its line and nothing is stored', async () => {
  const dir = path.join(tmp, 'bad');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'notes.txt'), 'not a picture');
  const cases = [
    ['Cricket,Category?,A,B,C,D,A,,,', /category must be "Questions" or "IPL"/],
    ['IPL,  ,A,B,C,D,A,,,', /question text is empty/],
    ['IPL,Empty answer?,A,B,C,D,,,,', /answer is empty/],
    ['IPL,Two options?,A,B,,,A,,,', /needs four options.*has 2/],
    ['IPL,Gap in options?,A,,C,D,A,,,', /an option is empty/],
    ['IPL,Repeated?,A,A,C,D,A,,,', /two options are the same/],
    ['IPL,Answer elsewhere?,A,B,C,D,E,,,', /answer "E" is not among the options/],
    ['IPL,Short time?,A,B,C,D,A,,5,', /time must be a whole number/],
    ['IPL,Missing picture?,A,B,C,D,A,,,gone.png', /picture "gone.png" is not there/],
    ['IPL,Climbing picture?,A,B,C,D,A,,,../good/pics/stump cam.png', /inside the file's folder/],
    ['IPL,Text as picture?,A,B,C,D,A,,,notes.txt', /not a PNG or JPEG/],
    ['IPL,Short row?,A,B', /has 4 fields, the header has 10/],
    ['IPL,A fine new question?,A,B,C,D,A,,,', null],
    ['IPL,A fine new question?,W,X,Y,Z,W,,,', /already on line 14/],
  ];
  fs.writeFileSync(path.join(dir, 'bad.csv'), [HEADER, ...cases.map(([row]) => row)].join('\r\n'));
  const before = await questionRows(A);
  const r = tool(A, 'questions', 'import', path.join(dir, 'bad.csv'));
  assert.notEqual(r.status, 0);
  assert.match(r.out, /13 bad rows, nothing imported/);
  cases.forEach(([row, want], i) => {
    const said = r.out.split('\n').find((l) => l.startsWith(`line ${i + 2}:`));
    if (want) assert.match(said || '', want, `line ${i + 2} (${row})`); else assert.equal(said, undefined, row);
  });

  // JSON rows are named by the line their record starts on.
  const good = { category: 'IPL', question: 'Fine?', options: ['A', 'B', 'C', 'D'], answer: 'A', answerDetails: '' };
  fs.writeFileSync(path.join(dir, 'bad.json'), `[\n  ${JSON.stringify(good)},\n  {\n    "category": "IPL",\n    "question": "Where?",\n    "options": ["A", "B", "C", "D"],\n    "answer": "Q"\n  },\n  ${JSON.stringify({ ...good, question: 'Odd?', colour: 'red' })}\n]\n`);
  const j = tool(A, 'questions', 'import', path.join(dir, 'bad.json'));
  assert.notEqual(j.status, 0);
  assert.match(j.out, /^line 3: the answer "Q" is not among the options$/m);
  assert.match(j.out, /^line 9: has unknown fields colour$/m);
  assert.doesNotMatch(j.out, /^line 2:/m);
  assert.deepEqual(await questionRows(A), before);
});

test('question export, then import into a fresh world, gives the same questions', async () => {
  for (const ext of ['csv', 'json']) {
    const out = path.join(tmp, `round-${ext}`);
    fs.mkdirSync(out);
    ok(A, 'questions', 'export', path.join(out, `a.${ext}`));
    ok(B, 'questions', 'import', path.join(out, `a.${ext}`));
    ok(B, 'questions', 'export', path.join(out, `b.${ext}`));
    assert.equal(fs.readFileSync(path.join(out, `b.${ext}`), 'utf8'), fs.readFileSync(path.join(out, `a.${ext}`), 'utf8').replaceAll('a-pictures/', 'b-pictures/'));
    const pics = fs.readdirSync(path.join(out, 'a-pictures'));
    assert.ok(pics.includes('stump_cam.png'), pics.join(' '));
    for (const p of pics) assert.deepEqual(fs.readFileSync(path.join(out, 'b-pictures', p)), fs.readFileSync(path.join(out, 'a-pictures', p)), p);
  }
  const count = (rows) => rows.length;
  assert.equal(count(await questionRows(B)), count(await questionRows(A)));
});

const snapshot = async (w) => ({
  users: await query(w, 'SELECT "objectId", "username", "name", "image", "countryName", "cumulativeScore", "updatedAt" FROM "_User" ORDER BY 1'),
  matches: await query(w, 'SELECT * FROM "Match" ORDER BY "objectId"'),
  files: Object.fromEntries(fs.readdirSync(path.join(w.worldDir, 'files')).sort().map((f) => [f, fs.readFileSync(path.join(w.worldDir, 'files', f))])),
});

test('backup and restore: a fresh world gets back every player, match and file; a world with data needs --force', async () => {
  const a = await newPlayer();
  const upload = await fetch(new URL('files/me.png', settings.backendEndpoint), {
    method: 'POST', body: flagPng('ireland'), headers: { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'Content-Type': 'image/png' },
  });
  const file = await upload.json();
  await rest('PUT', `users/${a.id}`, { token: a.token, body: { photoTag: 1, image: { __type: 'Object', userType: 'Parse', name: file.name, url: file.url } } });
  const m = await run('joinRandomNewGame', { categoryName: 'IPL' }, a.token);
  await run('matchOrDelete', { matchId: m.objectId, isCancel: false }, a.token);
  await run('setMyScore', { matchId: m.objectId, matchScore: '42' }, a.token);

  const archive = path.join(tmp, 'world.tgz');
  ok(A, 'backend', 'backup', archive);
  const want = await snapshot(A);
  assert.ok(want.files[file.name] && want.matches.some((x) => x.objectId === m.objectId));
  ok(B, 'backend', 'restore', archive);
  assert.deepEqual(await snapshot(B), want);

  // The restored player signs in to the new world and sees the finished match.
  const bRest = (p, query) => fetch(`${B.settings.backendEndpoint}${p}?${new URLSearchParams(query)}`, {
    headers: { 'X-Parse-Application-Id': B.settings.applicationId, 'X-Parse-REST-API-Key': B.settings.restApiKey },
  }).then((r) => r.json());
  const login = await bRest('login', { username: a.username, password: 'secret pw&1' });
  assert.equal(login.objectId, a.id);

  const refused = tool(B, 'backend', 'restore', archive);
  assert.notEqual(refused.status, 0);
  assert.match(refused.out, /give --force/);
  await newPlayer();
  ok(B, 'backend', 'restore', '--force', archive);
  assert.deepEqual(await snapshot(B), want);

  fs.writeFileSync(path.join(tmp, 'junk.tgz'), 'not an archive');
  assert.match(tool(B, 'backend', 'restore', '--force', path.join(tmp, 'junk.tgz')).out, /not a backup archive/);
  assert.deepEqual((await snapshot(B)).users, want.users, 'a bad archive leaves the world alone');
});

async function signIn(base, user, pass) {
  const page = await fetch(`${base}login`);
  const html = await page.text();
  const csrf = JSON.parse(html.match(/<script id="csrf" type="application\/json">(.*?)<\/script>/)[1]);
  const cookie = page.headers.getSetCookie().map((c) => c.split(';')[0]).join('; ');
  const r = await fetch(`${base}login`, {
    method: 'POST', redirect: 'manual', body: new URLSearchParams({ username: user, password: pass, _csrf: csrf }),
    headers: { cookie, 'Content-Type': 'application/x-www-form-urlencoded' },
  });
  const jar = new Map([cookie, ...r.headers.getSetCookie()].filter(Boolean).map((c) => c.split(';')[0].split(/=(.*)/s)));
  return { location: r.headers.get('location'), cookie: [...jar].map(([k, v]) => `${k}=${v}`).join('; ') };
}

test('dashboard: serves its login page, refuses a wrong password, and an edit through the master key reaches getFiveQuestions', async () => {
  const w = B;
  assert.match(ok(w, 'backend', 'dashboard'), /sign in as "operator"/);
  const base = `http://${w.settings.serverHost}:${w.settings.dashboardPort}/`;
  const page = await fetch(`${base}login`);
  assert.equal(page.status, 200);
  assert.match(await page.text(), /Parse Dashboard/);
  assert.equal((await signIn(base, w.settings.dashboardUser, `${w.settings.dashboardPassword}x`)).location, '/login');
  const good = await signIn(base, w.settings.dashboardUser, w.settings.dashboardPassword);
  assert.equal(good.location, '/apps');
  const config = await (await fetch(`${base}parse-dashboard-config.json`, { headers: { cookie: good.cookie } })).json();
  assert.equal(config.apps[0].serverURL, `${w.settings.backendEndpoint.replace(/\/$/, '')}`);

  // What the dashboard's browser sends when an operator edits a question.
  await query(w, 'DELETE FROM "IPL" WHERE "objectId" NOT IN (SELECT "objectId" FROM "IPL" ORDER BY "objectId" LIMIT 5)');
  const [one] = await query(w, 'SELECT "objectId" FROM "IPL" ORDER BY "objectId" LIMIT 1');
  const put = await fetch(`${w.settings.backendEndpoint}classes/IPL/${one.objectId}`, {
    method: 'PUT', body: JSON.stringify({ question: 'Edited by an operator?' }),
    headers: { 'X-Parse-Application-Id': w.settings.applicationId, 'X-Parse-Master-Key': w.settings.masterKey, 'Content-Type': 'application/json' },
  });
  assert.equal(put.status, 200, await put.text());
  const five = await fetch(`${w.settings.backendEndpoint}functions/getFiveQuestions`, {
    method: 'POST', body: JSON.stringify({ category: 'IPL' }),
    headers: { 'X-Parse-Application-Id': w.settings.applicationId, 'X-Parse-REST-API-Key': w.settings.restApiKey, 'Content-Type': 'application/json' },
  }).then((r) => r.json());
  assert.ok(Object.values(five.result).some((q) => q.objectId === one.objectId && q.question === 'Edited by an operator?'));
  ok(w, 'backend', 'dashboard', 'stop');
});

test('settings: an older file gets the dashboard account added, every other value kept', () => {
  const old = { ...B.settings };
  for (const k of ['dashboardPort', 'dashboardUser', 'dashboardPassword']) delete old[k];
  const file = path.join(tmp, 'old-settings.json');
  fs.writeFileSync(file, JSON.stringify(old, null, 2));
  const w = { settingsFile: file, worldDir: path.join(tmp, 'unused') };
  ok(w, 'make-settings');
  const now = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual({ ...now, dashboardPort: undefined, dashboardUser: undefined, dashboardPassword: undefined },
    { ...old, dashboardPort: undefined, dashboardUser: undefined, dashboardPassword: undefined });
  assert.equal(now.dashboardPort, Number(old.serverPort) + 2);
  assert.match(now.dashboardPassword, /^[A-Za-z0-9]{24}$/);
  assert.notEqual(now.dashboardPassword, B.settings.dashboardPassword);
  ok(w, 'make-settings');
  assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')), now, 'a second run changes nothing');
});
