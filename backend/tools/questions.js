'use strict';
// scripts/questions import|export FILE: the question classes to and from CSV or JSON files.
// Import is one transaction keyed on (category, question text): new questions are added,
// changed ones updated, the rest left alone, so the same file imported twice changes nothing.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { Pool } = require('pg');
const { loadSettings } = require('../lib/settings');
const { readQuestionFile, writeQuestionFile, CATEGORIES } = require('./questionFile');

// Table names come from this fixed list, never from a file.
const TABLES = { Questions: '"Questions"', IPL: '"IPL"' };

function world() {
  const settings = loadSettings();
  const dir = path.resolve(process.env.WICKORA_WORLD_DIR || path.join(__dirname, '..', '..', '.local', 'world'));
  const password = fs.readFileSync(path.join(dir, 'pg-password'), 'utf8').trim();
  const db = new Pool({ host: '127.0.0.1', port: Number(settings.postgresPort), user: 'wickora', password, database: 'wickora', max: 2 });
  return { settings, db };
}

const sha = (buf) => crypto.createHash('sha256').update(buf).digest('hex');

// Stored pictures go through Parse Server with the master key, as the dashboard's do.
function files(settings) {
  const url = (name) => `${settings.backendEndpoint}files/${encodeURIComponent(name)}`;
  const headers = { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-Master-Key': settings.masterKey };
  return {
    async read(name) {
      const r = await fetch(`${settings.backendEndpoint}files/${settings.applicationId}/${encodeURIComponent(name)}`);
      if (!r.ok) throw new Error(`the stored picture ${name} cannot be read (HTTP ${r.status})`);
      return Buffer.from(await r.arrayBuffer());
    },
    async upload(name, type, bytes) {
      const r = await fetch(url(name), { method: 'POST', headers: { ...headers, 'Content-Type': type }, body: bytes });
      const body = await r.json().catch(() => null);
      if (r.status !== 201 || !body || !body.name) throw new Error(`uploading ${name} failed: ${JSON.stringify(body)}`);
      return body.name;
    },
    async remove(name) {
      await fetch(url(name), { method: 'DELETE', headers }).catch(() => {});
    },
  };
}

async function storedQuestions(db) {
  const all = [];
  for (const category of CATEGORIES) {
    const { rows } = await db.query(
      `SELECT "objectId", "question", "answer", "pOptions", "answerDetails", "time", "image" FROM ${TABLES[category]} ORDER BY "objectId"`);
    for (const r of rows) all.push({ category, ...r, pOptions: Array.isArray(r.pOptions) ? r.pOptions : [], answerDetails: r.answerDetails ?? '' });
  }
  return all;
}

// Stored names carry a random prefix; the exported picture keeps the readable rest.
const plainName = (stored) => stored.replace(/^[0-9a-f]{32}_/, '');

async function exportQuestions(file) {
  const { settings, db } = world();
  try {
    const rows = await storedQuestions(db);
    const store = files(settings);
    const picDir = `${file.replace(/\.(csv|json)$/i, '')}-pictures`;
    const byHash = new Map();
    const taken = new Set();
    for (const r of rows) {
      if (!r.image) continue;
      const bytes = await store.read(r.image);
      const h = sha(bytes);
      if (!byHash.has(h)) {
        let name = plainName(r.image);
        if (taken.has(name)) name = r.image;
        taken.add(name);
        fs.mkdirSync(picDir, { recursive: true });
        fs.writeFileSync(path.join(picDir, name), bytes);
        byHash.set(h, `${path.basename(picDir)}/${name}`);
      }
      r.exportedImage = byHash.get(h);
    }
    rows.sort((a, b) => CATEGORIES.indexOf(a.category) - CATEGORIES.indexOf(b.category)
      || (a.question < b.question ? -1 : a.question > b.question ? 1 : 0) || (a.objectId < b.objectId ? -1 : 1));
    writeQuestionFile(file, rows.map((r) => ({
      category: r.category, question: r.question, answer: r.answer, pOptions: r.pOptions, answerDetails: r.answerDetails,
      time: typeof r.time === 'number' ? r.time : undefined, image: r.exportedImage,
    })));
    console.log(`questions: exported ${rows.length} questions to ${file}${byHash.size ? ` (${byHash.size} pictures in ${picDir})` : ''}`);
  } finally {
    await db.end();
  }
}

const sameList = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

async function importQuestions(file) {
  const rows = readQuestionFile(file);
  const { settings, db } = world();
  const store = files(settings);
  const uploaded = [];
  try {
    // Pictures already stored are found by content, so a re-import uploads nothing.
    const stored = await storedQuestions(db);
    const byHash = new Map();
    const hashOf = new Map();
    for (const name of new Set(stored.map((r) => r.image).filter(Boolean))) {
      const h = sha(await store.read(name).catch(() => Buffer.alloc(0)));
      hashOf.set(name, h);
      if (!byHash.has(h)) byHash.set(h, name);
    }
    for (const r of rows) {
      if (!r.picture) continue;
      const bytes = fs.readFileSync(r.picture.full);
      const h = sha(bytes);
      if (!byHash.has(h)) {
        const name = await store.upload(path.basename(r.picture.full).replace(/[^A-Za-z0-9._-]/g, '_'), r.picture.type, bytes);
        uploaded.push(name);
        byHash.set(h, name);
      }
      r.image = byHash.get(h);
      r.imageHash = h;
    }
    // The same picture under another stored name is no change.
    const sameImage = (old, r) => (old ?? null) === (r.image ?? null) || (old && r.imageHash && hashOf.get(old) === r.imageHash);
    const counts = await writeRows(db, rows, sameImage);
    console.log(`questions: ${file}: ${counts.added} added, ${counts.updated} updated, ${counts.same} unchanged`);
  } catch (e) {
    for (const name of uploaded) await store.remove(name);
    throw e;
  } finally {
    await db.end();
  }
}

async function writeRows(db, rows, sameImage) {
  const client = await db.connect();
  const counts = { added: 0, updated: 0, same: 0 };
  try {
    await client.query('BEGIN');
    // Two imports at once would both add the same new question.
    await client.query('LOCK TABLE "Questions", "IPL" IN SHARE ROW EXCLUSIVE MODE');
    for (const r of rows) {
      const table = TABLES[r.category];
      const time = r.time ?? null;
      const image = r.image ?? null;
      const { rows: found } = await client.query(
        `SELECT "objectId", "answer", "pOptions", "answerDetails", "time", "image" FROM ${table} WHERE "question" = $1 ORDER BY "objectId" LIMIT 1`,
        [r.question]);
      const old = found[0];
      if (!old) {
        await client.query(
          `INSERT INTO ${table} ("objectId", "createdAt", "updatedAt", "question", "answer", "pOptions", "answerDetails", "time", "image", "_rperm", "_wperm")
           VALUES ($1, now(), now(), $2, $3, $4::jsonb, $5, $6, $7, '{}', '{}')`,
          [newObjectId(), r.question, r.answer, JSON.stringify(r.pOptions), r.answerDetails, time, image]);
        counts.added++;
      } else if (old.answer === r.answer && sameList(Array.isArray(old.pOptions) ? old.pOptions : [], r.pOptions)
          && (old.answerDetails ?? '') === r.answerDetails && (old.time ?? null) === time && sameImage(old.image, r)) {
        counts.same++;
      } else {
        await client.query(
          `UPDATE ${table} SET "updatedAt" = now(), "answer" = $2, "pOptions" = $3::jsonb, "answerDetails" = $4, "time" = $5, "image" = $6
            WHERE "objectId" = $1`,
          [old.objectId, r.answer, JSON.stringify(r.pOptions), r.answerDetails, time, image]);
        counts.updated++;
      }
    }
    await client.query('COMMIT');
    return counts;
  } catch (e) {
    await client.query('ROLLBACK').catch(() => {});
    throw new Error(`nothing imported: ${e.message}`);
  } finally {
    client.release();
  }
}

// Parse's own object id shape: ten letters and digits.
function newObjectId() {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
  let s = '';
  while (s.length < 10) {
    const b = crypto.randomBytes(1)[0];
    if (b < 248) s += alphabet[b % 62];
  }
  return s;
}

async function main(argv) {
  const [command, file, ...rest] = argv;
  if (!['import', 'export'].includes(command) || !file || rest.length) {
    throw new Error('usage: scripts/questions import|export FILE (.csv or .json)');
  }
  if (command === 'import') await importQuestions(file);
  else await exportQuestions(file);
}

main(process.argv.slice(2)).catch((e) => {
  console.error(`questions: ${e.message}`);
  process.exit(1);
});
