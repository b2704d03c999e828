'use strict';
// The board page's statement: one page of a class in score order, each row made by PostgreSQL
// as the JSON text Parse's class router gives for it. Fields follow the class's schema and are
// encoded as Parse encodes them (dates as ISO text, the ACL from _rperm/_wperm, no empty fields,
// no internal "_" fields); protected fields are kept for their owner only. A schema with a field
// type this does not encode gets no statement, and the router answers.
const crypto = require('crypto');

const FIELD_NAME = /^[A-Za-z][A-Za-z0-9_]*$/;
const SIMPLE = new Set(['String', 'Number', 'Boolean']);
const JSONB = new Set(['Object', 'Array']);
// Never in a reply: Parse keeps the hash under _hashed_password and drops "password" itself.
const NEVER = new Set(['password', 'ACL', 'sessionToken']);

const ISO = (col) => `to_char(${col} AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"')`;
const put = (name, jsonText) => `',"${name}":' || ${jsonText}`;
const when = (cond, text) => `CASE WHEN ${cond} THEN ${text} ELSE '' END`;

// The fragment for one field, or null when the type is not one this encodes. The boards'
// classes hold text, numbers, flags and JSON; other types (dates beyond createdAt/updatedAt,
// pointers, relations, files) are left to the router.
function fieldSql(name, type, owned) {
  const col = `t."${name}"`;
  const shown = owned ? `${col} IS NOT NULL AND t."objectId" = $4` : `${col} IS NOT NULL`;
  if (name === 'createdAt' || name === 'updatedAt') return when(shown, put(name, `to_json(${ISO(col)})::text`));
  if (SIMPLE.has(type)) return when(shown, put(name, `to_json(${col})::text`));
  if (JSONB.has(type)) return when(`${shown} AND ${col} <> 'null'::jsonb`, put(name, `${col}::text`));
  return null;
}

// Parse's ACL: every entry of _rperm and _wperm with read/write true; none when both are absent.
const ACL_SQL = `CASE WHEN t."_rperm" IS NULL AND t."_wperm" IS NULL THEN '' ELSE ',"ACL":' || COALESCE((
    SELECT json_object_agg(e, CASE WHEN r AND w THEN '{"read":true,"write":true}'::json WHEN r THEN '{"read":true}'::json
                                   ELSE '{"write":true}'::json END)::text
      FROM (SELECT e, bool_or(r) AS r, bool_or(w) AS w
              FROM (SELECT unnest(t."_rperm") AS e, true AS r, false AS w UNION ALL SELECT unnest(t."_wperm"), false, true) AS x
             GROUP BY e) AS y), '{}') END`;

// A user's authData is the owner's only, without providers that are null, and gone when empty.
const AUTH_DATA_SQL = `COALESCE((SELECT ',"authData":' || jsonb_object_agg(k, a)::text FROM jsonb_each(t."authData") AS p(k, a)
                                  WHERE a <> 'null'::jsonb AND t."objectId" = $4), '')`;

// { name, text } of the statement for the page of `className` with its `fields`, the field names
// hidden from others than their owner (`owned`), and the extra row condition; null when a
// field cannot be encoded here. $1 the reader's ACL group with '*', $2 limit, $3 skip, $4 reader.
function boardStatement(className, fields, owned, rowCondition) {
  const parts = [`'{"objectId":' || to_json(t."objectId")::text`];
  for (const [name, field] of Object.entries(fields)) {
    if (name === 'objectId' || name.startsWith('_') || NEVER.has(name)) continue;
    if (!FIELD_NAME.test(name) || !field || typeof field.type !== 'string') return null;
    if (className === '_User' && name === 'authData') {
      parts.push(AUTH_DATA_SQL);
      continue;
    }
    const sql = fieldSql(name, field.type, owned.has(name));
    if (sql === null) return null;
    parts.push(sql);
  }
  parts.push(ACL_SQL, `'}'`);
  // The page's ids are picked first, from the score index alone (it holds the id and the read
  // permissions), so the skipped rows are never read from the table; then only the page's rows
  // are read and made into text, in the order picked.
  const text = `SELECT '{"results":[' || COALESCE(string_agg(${parts.join('\n || ')}, ',' ORDER BY p.n), '') || ']}' AS reply
      FROM unnest(ARRAY(SELECT t."objectId" FROM "${className}" AS t
                         WHERE (t."_rperm" IS NULL OR t."_rperm" && $1::text[])${rowCondition ? ` AND ${rowCondition}` : ''}
                         ORDER BY t."cumulativeScore" DESC LIMIT $2 OFFSET $3)) WITH ORDINALITY AS p(id, n)
      JOIN "${className}" AS t ON t."objectId" = p.id`;
  return { name: `board-${crypto.createHash('sha1').update(text).digest('hex').slice(0, 16)}`, text };
}

module.exports = { boardStatement };
