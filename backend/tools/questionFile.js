'use strict';
// Question files: CSV or JSON rows of {category, question, options, answer, answerDetails,
// time, image}, read with the line each row starts on and checked before anything is stored.
const fs = require('fs');
const path = require('path');

const CATEGORIES = ['Questions', 'IPL'];
const COLUMNS = ['category', 'question', 'option1', 'option2', 'option3', 'option4', 'answer', 'answerDetails', 'time', 'image'];
const REQUIRED = ['category', 'question', 'option1', 'answer'];

// RFC 4180: quoted fields may hold commas, doubled quotes and line breaks.
function parseCsv(text) {
  const records = [];
  let line = 1, i = 0, field = '', fields = [], start = 1, quoted = false, any = false;
  const endField = () => { fields.push(field); field = ''; };
  const endRecord = () => { endField(); if (any || fields.length > 1 || fields[0] !== '') records.push({ line: start, fields }); fields = []; any = false; };
  if (text.charCodeAt(0) === 0xfeff) i = 1;
  for (; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i++; }
      else if (c === '"') quoted = false;
      else { if (c === '\n') line++; field += c; }
    } else if (c === '"' && field === '') { quoted = true; any = true; }
    else if (c === ',') { endField(); any = true; }
    else if (c === '\r' && text[i + 1] === '\n') continue;
    else if (c === '\n') { endRecord(); line++; start = line; }
    else field += c;
  }
  if (quoted) throw new Error(`line ${start}: a quoted field is never closed`);
  endRecord();
  return records;
}

function csvRows(text) {
  const records = parseCsv(text);
  if (records.length === 0) throw new Error('the file is empty (a header line is needed)');
  const header = records[0].fields.map((h) => h.trim());
  const unknown = header.filter((h) => !COLUMNS.includes(h));
  const missing = REQUIRED.filter((h) => !header.includes(h));
  if (unknown.length || missing.length) {
    throw new Error(`line 1: the header ${unknown.length ? `has unknown columns ${unknown.join(', ')}` : ''}${unknown.length && missing.length ? ' and ' : ''}${missing.length ? `lacks ${missing.join(', ')}` : ''} (columns: ${COLUMNS.join(', ')})`);
  }
  return records.slice(1).map(({ line, fields }) => {
    if (fields.length !== header.length) return { line, problems: [`has ${fields.length} fields, the header has ${header.length}`] };
    const v = Object.fromEntries(header.map((h, k) => [h, fields[k]]));
    const options = ['option1', 'option2', 'option3', 'option4'].map((k) => v[k] ?? '');
    while (options.length && options[options.length - 1] === '') options.pop();
    return {
      line, category: v.category, question: v.question, options, answer: v.answer, answerDetails: v.answerDetails ?? '',
      time: v.time === undefined || v.time.trim() === '' ? undefined : v.time.trim(), image: v.image ? v.image : undefined,
    };
  });
}

// The line each element of the top-level array starts on.
function elementLines(text) {
  const lines = [];
  let line = 1, depth = 0, inString = false, expectValue = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\n') line++;
    if (inString) { if (c === '\\') i++; else if (c === '"') inString = false; continue; }
    if (/\s/.test(c)) continue;
    if (depth === 1 && expectValue && c !== ']') { lines.push(line); expectValue = false; }
    if (c === '"') inString = true;
    else if (c === '[' || c === '{') { depth++; if (depth === 1) expectValue = true; }
    else if (c === ']' || c === '}') depth--;
    else if (c === ',' && depth === 1) expectValue = true;
  }
  return lines;
}

function jsonRows(text) {
  let list;
  try { list = JSON.parse(text); } catch (e) { throw new Error(`not valid JSON: ${e.message}`); }
  if (!Array.isArray(list)) throw new Error('a JSON question file holds one list of questions');
  const lines = elementLines(text);
  return list.map((q, k) => {
    const line = lines[k] ?? 0;
    if (!q || typeof q !== 'object' || Array.isArray(q)) return { line, problems: ['is not a question record'] };
    const extra = Object.keys(q).filter((f) => !['category', 'question', 'options', 'answer', 'answerDetails', 'time', 'image'].includes(f));
    const row = {
      line, category: q.category, question: q.question, options: q.options, answer: q.answer,
      answerDetails: q.answerDetails ?? '', time: q.time ?? undefined, image: q.image ?? undefined,
    };
    if (extra.length) row.problems = [`has unknown fields ${extra.join(', ')}`];
    return row;
  });
}

const isText = (s) => typeof s === 'string' && s.trim() !== '';

// A picture named by a row: a PNG or JPEG inside the file's own folder.
function picturePath(baseDir, name) {
  const full = path.resolve(baseDir, name);
  if (path.isAbsolute(name) || !full.startsWith(path.resolve(baseDir) + path.sep)) return { problem: `picture "${name}" must be a path inside the file's folder` };
  let st;
  try { st = fs.statSync(full); } catch { return { problem: `picture "${name}" is not there` }; }
  if (!st.isFile()) return { problem: `picture "${name}" is not a file` };
  const head = Buffer.alloc(8);
  const fd = fs.openSync(full, 'r');
  try { fs.readSync(fd, head, 0, 8, 0); } finally { fs.closeSync(fd); }
  const png = head.equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  const jpeg = head[0] === 0xff && head[1] === 0xd8 && head[2] === 0xff;
  if (!png && !jpeg) return { problem: `picture "${name}" is not a PNG or JPEG` };
  return { full, type: png ? 'image/png' : 'image/jpeg' };
}

function checkRow(row, baseDir) {
  const p = [...(row.problems || [])];
  if (p.length) return p;
  if (!CATEGORIES.includes(row.category)) p.push(`category must be "Questions" or "IPL", not "${row.category ?? ''}"`);
  if (!isText(row.question)) p.push('the question text is empty');
  if (!isText(row.answer)) p.push('the answer is empty');
  const options = Array.isArray(row.options) ? row.options : [];
  if (!Array.isArray(row.options) || !options.every((o) => typeof o === 'string')) p.push('the options must be a list of texts');
  else if (options.some((o) => !isText(o))) p.push('an option is empty');
  else if (options.length !== 4 && options.length !== 1) p.push(`needs four options, or the answer alone as the only option (it has ${options.length})`);
  else if (new Set(options).size !== options.length) p.push('two options are the same');
  else if (isText(row.answer) && !options.includes(row.answer)) p.push(`the answer "${row.answer}" is not among the options`);
  if (typeof row.answerDetails !== 'string') p.push('answerDetails must be text');
  if (row.time !== undefined) {
    const t = typeof row.time === 'number' ? row.time : /^\d+$/.test(String(row.time)) ? Number(row.time) : NaN;
    if (!Number.isInteger(t) || t < 10 || t > 60) p.push(`time must be a whole number of seconds from 10 to 60, not "${row.time}"`);
    else row.time = t;
  }
  if (row.image !== undefined) {
    if (!isText(row.image)) p.push('the picture name is empty');
    else {
      const pic = picturePath(baseDir, row.image);
      if (pic.problem) p.push(pic.problem); else row.picture = pic;
    }
  }
  return p;
}

// Reads and checks a whole file; throws one error listing every bad row by line.
function readQuestionFile(file) {
  const text = fs.readFileSync(file, 'utf8');
  const rows = /\.json$/i.test(file) ? jsonRows(text) : csvRows(text);
  const baseDir = path.dirname(path.resolve(file));
  const bad = [];
  const seen = new Map();
  for (const row of rows) {
    const problems = checkRow(row, baseDir);
    const key = `${row.category}\n${row.question}`;
    if (!problems.length && seen.has(key)) problems.push(`the same question is already on line ${seen.get(key)}`);
    if (problems.length) bad.push(`line ${row.line}: ${problems.join('; ')}`);
    else seen.set(key, row.line);
  }
  if (bad.length) {
    const e = new Error(`${file}: ${bad.length} bad row${bad.length > 1 ? 's' : ''}, nothing imported\n${bad.join('\n')}`);
    e.badRows = bad;
    throw e;
  }
  return rows.map((r) => ({
    category: r.category, question: r.question, answer: r.answer, pOptions: r.options.filter((o) => o !== r.answer),
    answerDetails: r.answerDetails, time: r.time, picture: r.picture,
  }));
}

const csvField = (s) => (/[",\r\n]/.test(s) || /^\s|\s$/.test(s) ? `"${s.replace(/"/g, '""')}"` : s);

// Rows as {category, question, answer, pOptions, answerDetails, time?, image?}.
function writeQuestionFile(file, rows) {
  const asRecord = (r) => {
    const o = { category: r.category, question: r.question, options: [r.answer, ...r.pOptions], answer: r.answer, answerDetails: r.answerDetails };
    if (r.time !== undefined) o.time = r.time;
    if (r.image !== undefined) o.image = r.image;
    return o;
  };
  let text;
  if (/\.json$/i.test(file)) {
    text = `[\n${rows.map((r) => `  ${JSON.stringify(asRecord(r))}`).join(',\n')}\n]\n`;
  } else {
    const lines = [COLUMNS.join(',')];
    for (const r of rows) {
      const o = asRecord(r);
      const opts = [0, 1, 2, 3].map((k) => o.options[k] ?? '');
      lines.push([o.category, o.question, ...opts, o.answer, o.answerDetails, o.time ?? '', o.image ?? ''].map((v) => csvField(String(v))).join(','));
    }
    text = lines.join('\n') + '\n';
  }
  fs.writeFileSync(file, text);
}

module.exports = { readQuestionFile, writeQuestionFile, parseCsv, CATEGORIES };
