'use strict';
// Question choice: five distinct random questions of a category.
const v = require('./validate');
const { questionRecord } = require('./records');

// Category names come from the fixed list, never from the caller's text.
const TABLES = { Questions: '"Questions"', IPL: '"IPL"' };

async function pickFive(ctx, category, db = ctx.db) {
  const { rows } = await db.query(
    `SELECT "objectId", "question", "answer", "pOptions", "answerDetails", "image", "time", "createdAt", "updatedAt"
       FROM ${TABLES[category]} ORDER BY random() LIMIT 5`);
  if (rows.length < 5) throw v.refuse(ctx.Parse, 'There are not enough questions in this category yet. Please try another.');
  const five = {};
  rows.forEach((r, i) => { five[String(i)] = questionRecord(ctx, r, category); });
  return five;
}

// Match data keeps the picture's file name only; its address is made when a match is read.
function forStorage(five) {
  const out = {};
  for (const [k, q] of Object.entries(five)) {
    out[k] = { ...q };
    if (q.image) out[k].image = { __type: 'File', name: q.image.name };
  }
  return out;
}

function register(ctx) {
  const { Parse } = ctx;
  Parse.Cloud.define('getFiveQuestions', async (request) => {
    const category = v.category(Parse, v.params(request).category);
    return pickFive(ctx, category);
  });
}

module.exports = { register, pickFive, forStorage };
