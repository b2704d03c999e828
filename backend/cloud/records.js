'use strict';
// The shapes replies carry: question records, match records with both players' public
// fields, and public user records. Built by hand so no private field can leak into them.
const PUBLIC_USER_COLUMNS = ['objectId', 'username', 'name', 'image', 'photoTag', 'countryName', 'multiplier', 'isAgent', 'createdAt', 'updatedAt'];
const MATCH_COLUMNS = ['objectId', 'createdAt', 'updatedAt', 'player1', 'player2', 'player1Score', 'player2Score', 'gameStatus',
  'isWaiting', 'isCurrent', 'matchCategory', 'matchData', 'turn', 'gameLock', 'kind'];

const iso = (d) => (d instanceof Date ? d.toISOString() : d);

function fileUrl(ctx, name) {
  return `${ctx.serverURL}/files/${ctx.settings.applicationId}/${encodeURIComponent(name)}`;
}

function questionRecord(ctx, row, className) {
  const q = {
    __type: 'Object', className, objectId: row.objectId, question: row.question, answer: row.answer,
    pOptions: Array.isArray(row.pOptions) ? row.pOptions : [], answerDetails: row.answerDetails || '',
    createdAt: iso(row.createdAt), updatedAt: iso(row.updatedAt),
  };
  if (typeof row.time === 'number') q.time = row.time;
  const image = typeof row.image === 'string' ? row.image : row.image && row.image.name;
  if (image) q.image = { __type: 'File', name: image, url: fileUrl(ctx, image) };
  return q;
}

// Stored match data keeps file names only; addresses are made for the server answering now.
function expandMatchData(ctx, data) {
  const out = {};
  for (const [k, q] of Object.entries(data || {})) {
    out[k] = { ...q };
    if (q.image && q.image.name) out[k].image = { __type: 'File', name: q.image.name, url: fileUrl(ctx, q.image.name) };
  }
  return out;
}

function publicUser(u) {
  if (!u || !u.objectId) return undefined;
  const out = { __type: 'Object', className: '_User' };
  for (const c of PUBLIC_USER_COLUMNS) {
    const v = u[c];
    if (v !== null && v !== undefined) out[c] = iso(v);
  }
  if (out.isAgent === undefined) out.isAgent = false;
  return out;
}

// SQL select list: the match columns as m_<name>, both players' public columns as p1_/p2_<name>.
function matchSelectList(matchColumns = MATCH_COLUMNS) {
  const cols = matchColumns.map((c) => `m."${c}" AS "m_${c}"`);
  for (const p of ['p1', 'p2']) for (const c of PUBLIC_USER_COLUMNS) cols.push(`${p}."${c}" AS "${p}_${c}"`);
  return cols.join(', ');
}

const MATCH_FROM = `"Match" m LEFT JOIN "_User" p1 ON p1."objectId" = m."player1" LEFT JOIN "_User" p2 ON p2."objectId" = m."player2"`;

const MATCH_KEYS = MATCH_COLUMNS.map((c) => [c, `m_${c}`]);
const PLAYER_KEYS = { p1_: PUBLIC_USER_COLUMNS.map((c) => [c, `p1_${c}`]), p2_: PUBLIC_USER_COLUMNS.map((c) => [c, `p2_${c}`]) };

// The columns of one prefix of a row of matchSelectList(), without the prefix.
function pick(row, prefix) {
  const o = {};
  for (const [name, key] of prefix === 'm_' ? MATCH_KEYS : PLAYER_KEYS[prefix]) o[name] = row[key];
  return o;
}

function matchRecord(ctx, row) {
  const m = pick(row, 'm_');
  const out = {
    __type: 'Object', className: 'Match', objectId: m.objectId, createdAt: iso(m.createdAt), updatedAt: iso(m.updatedAt),
    isWaiting: m.isWaiting === true, isCurrent: m.isCurrent || 'true', matchCategory: m.matchCategory,
    matchData: expandMatchData(ctx, m.matchData), turn: m.turn || undefined, gameLock: m.gameLock ?? 0,
  };
  const p1 = publicUser(pick(row, 'p1_'));
  const p2 = publicUser(pick(row, 'p2_'));
  if (p1) out.player1 = p1;
  if (p2) out.player2 = p2;
  if (typeof m.player1Score === 'number') out.player1Score = m.player1Score;
  if (typeof m.player2Score === 'number') out.player2Score = m.player2Score;
  if (m.gameStatus) out.gameStatus = m.gameStatus;
  if (out.turn === undefined) delete out.turn;
  return out;
}

module.exports = {
  PUBLIC_USER_COLUMNS, MATCH_COLUMNS, MATCH_FROM, matchSelectList, matchRecord, publicUser, questionRecord, expandMatchData, fileUrl,
};
