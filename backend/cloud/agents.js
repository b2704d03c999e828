'use strict';
// Computer-controlled opponents: they join a lone waiter after the wait and play at a
// plausible skill, within the same rules as people.
const crypto = require('crypto');

const QUESTIONS = 5;
const POINTS = 10;
const MAX_BONUS = 5;

// Each agent has its own steady skill, drawn from its id: 45 % to 85 % right answers.
function skillOf(agentId) {
  const h = crypto.createHash('sha256').update(agentId).digest();
  return 0.45 + (h[0] / 255) * 0.4;
}

function agentScore(agentId, random = Math.random) {
  const skill = skillOf(agentId);
  let score = 0;
  for (let i = 0; i < QUESTIONS; i++) {
    if (random() < skill) {
      // Quicker agents are also the surer ones.
      const bonus = Math.min(MAX_BONUS, Math.floor(random() * (MAX_BONUS + 1) * (0.5 + skill / 1.7)));
      score += POINTS + bonus;
    }
  }
  return score;
}

async function pickAgent(db) {
  const { rows } = await db.query('SELECT "objectId" FROM "_User" WHERE "isAgent" = true ORDER BY random() LIMIT 1');
  return rows.length ? rows[0].objectId : null;
}

module.exports = { agentScore, pickAgent, skillOf, QUESTIONS, POINTS, MAX_BONUS };
