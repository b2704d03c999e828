'use strict';
// Fresh worlds start with the question sets and the computer-controlled opponents.
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { flagPng } = require('./images');

const BATCH = 50;

function checkQuestion(q, where) {
  const ok = q && typeof q.question === 'string' && q.question.trim() && typeof q.answer === 'string' && q.answer.trim()
    && Array.isArray(q.pOptions) && q.pOptions.length === 3 && q.pOptions.every((o) => typeof o === 'string' && o.trim())
    && new Set([q.answer, ...q.pOptions]).size === 4 && typeof q.answerDetails === 'string'
    && (q.time === undefined || (Number.isInteger(q.time) && q.time >= 10 && q.time <= 60))
    && (q.image === undefined || /^flag:[a-z]+$/.test(q.image));
  if (!ok) throw new Error(`seed question ${where} is malformed`);
}

async function seedQuestions(ctx, className, list) {
  const { Parse } = ctx;
  const pictures = new Map();
  const objects = [];
  for (const [i, q] of list.entries()) {
    checkQuestion(q, `${className}[${i}]`);
    const o = new Parse.Object(className);
    o.set({ question: q.question, answer: q.answer, pOptions: q.pOptions, answerDetails: q.answerDetails });
    if (q.time !== undefined) o.set('time', q.time);
    if (q.image) {
      if (!pictures.has(q.image)) {
        const name = q.image.replace(':', '-') + '.png';
        const file = new Parse.File(name, { base64: flagPng(q.image.slice(5)).toString('base64') }, 'image/png');
        await file.save({ useMasterKey: true });
        pictures.set(q.image, file);
      }
      o.set('image', pictures.get(q.image));
    }
    o.setACL(new Parse.ACL());
    objects.push(o);
  }
  for (let i = 0; i < objects.length; i += BATCH) await Parse.Object.saveAll(objects.slice(i, i + BATCH), { useMasterKey: true });
}

async function seedAgents(ctx, agents) {
  const { Parse } = ctx;
  for (const a of agents) {
    const u = new Parse.User();
    // Nobody signs in as an agent: its password is random and never kept.
    u.set({
      username: a.username, password: crypto.randomBytes(24).toString('base64url'), name: a.name, countryName: a.countryName,
      photoTag: a.photoTag, isAgent: true, cumulativeScore: 0, multiplier: [], randomLimits: { lower: 1, upper: 10, pUpper: 5 },
    });
    await u.save(null, { useMasterKey: true });
  }
}

async function seedIfEmpty(ctx, dir) {
  const { rows } = await ctx.db.query('SELECT (SELECT count(*) FROM "Questions")::int AS q, (SELECT count(*) FROM "IPL")::int AS i');
  if (rows[0].q === 0 && rows[0].i === 0) {
    const questions = JSON.parse(fs.readFileSync(path.join(dir, 'questions.json'), 'utf8'));
    for (const className of ['Questions', 'IPL']) await seedQuestions(ctx, className, questions[className]);
    ctx.log.info(`seeded ${questions.Questions.length} + ${questions.IPL.length} questions`);
  }
  const agents = await ctx.db.query('SELECT count(*)::int AS n FROM "_User" WHERE "isAgent" = true');
  if (agents.rows[0].n === 0) {
    await seedAgents(ctx, JSON.parse(fs.readFileSync(path.join(dir, 'agents.json'), 'utf8')));
  }
}

module.exports = { seedIfEmpty, checkQuestion };
