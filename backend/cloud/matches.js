'use strict';
// Matchmaking, challenges, scores and the decision of a match.
const v = require('./validate');
const { MATCH_COLUMNS, MATCH_FROM, matchSelectList, matchJsonSql, matchRecord, expandMatchData } = require('./records');
const { BoundedMap } = require('../lib/boundedMap');
const { pickFive, forStorage } = require('./questions');
const { pickAgent, agentScore, QUESTIONS, POINTS, MAX_BONUS } = require('./agents');
const { notify, label } = require('./push');
const rankings = require('./rankings');

// Match rows without their questions, which come from the per-process cache (questionsOf).
const SELECT = `SELECT ${matchSelectList(MATCH_COLUMNS.filter((c) => c !== 'matchData'))} FROM ${MATCH_FROM}`;
const MAX_RUNNING = 100;
const MAX_LISTED = 100; // finished matches one call may ask for
const MAX_MULTIPLIER = 5;
const SCORE_RE = /^\d{1,6}(\.\d{1,6})?$/;
// A searching player waits this long for an opponent, then asks for the match back. A wait
// older than that plus a margin (a slow reply, a busy server) has nobody behind it any more:
// no search joins it, and the next search in its category closes it.
const SEARCH_SECONDS = 10;
const WAIT_MARGIN_SECONDS = 15;
const WAIT_LIMIT = `now() - interval '${SEARCH_SECONDS + WAIT_MARGIN_SECONDS} seconds'`;

// The hot reads are named prepared statements: planned once per connection, not per call.
const LOAD_MATCH = `${SELECT} WHERE m."objectId" = $1`;

async function loadMatch(ctx, id) {
  const { rows } = await ctx.db.query({ name: 'load-match', text: LOAD_MATCH, values: [id] });
  return rows.length ? (await withQuestions(ctx, rows))[0] : null;
}

// A player's newest matches in one state, from either seat: each seat's index
// ("Match_player1_list_idx", "Match_player2_list_idx") hands its rows over newest first, so
// the cost follows the rows answered, not the player's history.
const newest = (state, limit, extra = '') => `(SELECT "objectId", "updatedAt" FROM (
    (SELECT "objectId", "updatedAt" FROM "Match" WHERE "player1" = $1 AND "isCurrent" = '${state}' ${extra}
      ORDER BY "updatedAt" DESC LIMIT ${limit})
    UNION ALL
    (SELECT "objectId", "updatedAt" FROM "Match" WHERE "player2" = $1 AND "isCurrent" = '${state}'
      ORDER BY "updatedAt" DESC LIMIT ${limit})) seats ORDER BY "updatedAt" DESC LIMIT ${limit})`;
const LISTED = `WITH listed AS (${newest('true', MAX_RUNNING, 'AND "player2" IS NOT NULL')} UNION ALL ${newest('false', '$2')})`;
const MY_MATCHES = `${LISTED}
  ${SELECT} JOIN listed ON m."objectId" = listed."objectId" ORDER BY m."updatedAt" DESC`;
// The list as JSON text made by PostgreSQL: one short text a match instead of some forty columns.
const MY_MATCHES_JSON = `${LISTED}
  SELECT m."objectId" AS "m_objectId", ${matchJsonSql()} AS "json" FROM listed JOIN ${MATCH_FROM} ON m."objectId" = listed."objectId"
  ORDER BY m."updatedAt" DESC`;
const MATCH_DATA = { name: 'match-data', text: 'SELECT "objectId", "matchData" FROM "Match" WHERE "objectId" = ANY($1)' };
// One match (a score's reply) by equality: over an array PostgreSQL planned the query again on
// every call (its generic plan guesses ten elements, dearer than a fresh plan for one), a
// tenth of its CPU under setMyScore.
const ONE_MATCH_DATA = { name: 'match-data-one', text: 'SELECT "objectId", "matchData" FROM "Match" WHERE "objectId" = $1' };
// A match's questions never change after it is made, so each process keeps the latest ones it
// has read ({data, json}: the expanded questions, about 3 kB, and their JSON text) and reads
// only the others.
const MATCH_DATA_KEPT = 5000;

async function questionsOf(ctx, rows) {
  const unknown = rows.map((r) => r.m_objectId).filter((id) => ctx.matchData.get(id) === undefined);
  if (unknown.length) {
    const { rows: found } = await ctx.db.query(unknown.length === 1 ? { ...ONE_MATCH_DATA, values: unknown } : { ...MATCH_DATA, values: [unknown] });
    for (const f of found) {
      const data = expandMatchData(ctx, f.matchData || {});
      ctx.matchData.set(f.objectId, { data, json: JSON.stringify(data) });
    }
  }
  return rows.map((r) => ctx.matchData.get(r.m_objectId) || { data: {}, json: '{}' });
}

async function withQuestions(ctx, rows) {
  const questions = await questionsOf(ctx, rows);
  return rows.map((r, i) => ({ ...matchRecord(ctx, r), matchData: questions[i].data }));
}

// Running matches that have both players (at most MAX_RUNNING), then the newest finished.
async function myMatches(ctx, me, finishedLimit) {
  const { rows } = await ctx.db.query({ name: 'my-matches', text: MY_MATCHES, values: [me, finishedLimit] });
  return withQuestions(ctx, rows);
}

// The caller of getMyMatches and how many finished matches they ask for.
function listRequest(Parse, request) {
  const me = v.signedIn(Parse, request, 'see your matches');
  return { me, n: v.count(Parse, v.params(request).numberOfRecords, 'number of records', 10, 1, MAX_LISTED) };
}

// getMyMatches' answer as the JSON text of a function's reply, {"result": [...]}.
async function myMatchesReply(ctx, request) {
  const { me, n } = listRequest(ctx.Parse, request);
  const { rows } = await ctx.db.query({ name: 'my-matches-json', text: MY_MATCHES_JSON, values: [me, n] });
  const questions = await questionsOf(ctx, rows);
  return `{"result":[${rows.map((r, i) => `${r.json},"matchData":${questions[i].json}}`).join(',')}]}`;
}

function keyOf(row, me) {
  if (row.player1 === me) return 'player1';
  if (row.player2 === me) return 'player2';
  return null;
}

const PARTICIPANT_ROW = `SELECT "objectId", "player1", "player2", "player1Score", "player2Score", "gameStatus", "isWaiting",
    "isCurrent", "matchCategory", "kind" FROM "Match" WHERE "objectId" = $1`;

async function participantRow(ctx, id, me) {
  const { rows } = await ctx.db.query({ name: 'participant-row', text: PARTICIPANT_ROW, values: [id] });
  const row = rows[0];
  if (!row) throw v.refuse(ctx.Parse, 'This match no longer exists.');
  if (!keyOf(row, me)) throw v.refuse(ctx.Parse, 'You are not a player of this match.');
  return row;
}

async function newMatch(ctx, me, category, fields) {
  const { Parse } = ctx;
  const five = await pickFive(ctx, category);
  const m = new Parse.Object('Match');
  m.set({
    player1: Parse.User.createWithoutData(me), isCurrent: 'true', matchCategory: category, matchData: forStorage(five),
    turn: 'player1', gameLock: 0, ...fields,
  });
  m.setACL(new Parse.ACL());
  await m.save(null, { useMasterKey: true });
  return m.id;
}

// The largest score five questions allow a player with this multiplier list.
function scoreCeiling(multiplierList) {
  let factor = 1;
  for (const e of Array.isArray(multiplierList) ? multiplierList : []) {
    const t = Number(e && e.type);
    if (Number.isInteger(t) && t > factor) factor = Math.min(t, MAX_MULTIPLIER);
  }
  return QUESTIONS * (POINTS + MAX_BONUS) * factor;
}

function parseScore(Parse, text) {
  const s = typeof text === 'number' ? String(text) : text;
  if (typeof s !== 'string' || !SCORE_RE.test(s.trim())) throw v.refuse(Parse, 'The score is missing or not a number.');
  return Number(s.trim());
}

const SUBMIT = {
  name: 'submit-score',
  text: 'SELECT "outcome", "verdict", "seat", "opponent" FROM wickora_submit_score($1, $2, $3, $4)',
};
// The same with the reply and the opponent's push target, in one call.
const SUBMIT_REPLY = { name: 'score', text: 'CALL wickora_score($1, $2, $3, $4)' };

// Stores one player's score and, when both are in, decides the match: one statement under
// the match's row lock (lib/matchSql.js), so concurrent submissions decide it once. The
// ceiling comes from the player's own record, which Parse hands over with the session.
// Answers the seats, the pushes to send and the statement's row.
async function submitScore(ctx, user, matchId, score, statement = SUBMIT) {
  const { Parse } = ctx;
  if (score > scoreCeiling(user.get('multiplier'))) throw v.refuse(Parse, 'This score is higher than five questions allow.');
  const { name, text } = statement;
  const submit = (agentScoreNow) => ctx.tx.statement({ name, text, values: [matchId, user.id, score, agentScoreNow] });
  let { rows: [r] } = await submit(null);
  // Against an agent the agent's score comes with the first one.
  if (r.outcome === 'agent') ({ rows: [r] } = await submit(agentScore(r.opponent)));
  const seat = { own: r.seat, opponent: r.opponent, row: r };
  switch (r.outcome) {
    case 'gone': throw v.refuse(Parse, 'This match no longer exists.');
    case 'stranger': throw v.refuse(Parse, 'You are not a player of this match.');
    case 'alone': throw v.refuse(Parse, 'Nobody has joined this match yet.');
    case 'taken': throw v.refuse(Parse, 'Your score for this match has already been recorded.');
    case 'over': throw v.refuse(Parse, 'This match is already over.');
    case 'repeat': return { ...seat, events: [] };
    case 'decided':
      await rankings.foldQueuedTotals(ctx, matchId);
      return { ...seat, events: ['MatchCompleted'] };
    default: return { ...seat, events: ['MatchScore'] };
  }
}

// The reply to a score as the JSON text of a function's reply, {"result": {...}}, with what
// its pushes need beside it, from the row of wickora_score.
async function scoreReplyOf(ctx, id, r) {
  if (r.reply === null) throw new Error(`match ${id} is gone right after its score`);
  const [questions] = await questionsOf(ctx, [{ m_objectId: id }]);
  const match = {
    objectId: id, matchCategory: r.category, gameStatus: r.status || undefined,
    player1: { name: r.p1_name, username: r.p1_username }, player2: { name: r.p2_name, username: r.p2_username },
  };
  const target = { to_device: r.to_device, to_token: r.to_token, to_agent: r.to_agent, to_installed: r.to_installed };
  return { match, reply: `{"result":${r.reply},"matchData":${questions.json}}}`, target };
}

// Stores the caller's score, has the match read back (readMatch(id, row) -> {match, reply,
// target?}) and tells the opponent; answers the reply.
async function scoreAndTell(ctx, request, statement, readMatch) {
  const { Parse } = ctx;
  v.signedIn(Parse, request);
  const p = v.params(request);
  const id = v.objectId(Parse, p.matchId, 'match');
  const score = parseScore(Parse, p.matchScore);
  const { own, opponent: to, events, row } = await submitScore(ctx, request.user, id, score, statement);
  const { match, reply, target } = await readMatch(id, row);
  const mine = match[own];
  const other = own === 'player1' ? 'player2' : 'player1';
  for (const e of events) {
    if (e === 'MatchScore') {
      await notify(ctx, to, e, `${label(mine)} has played the quiz`, match, target);
    } else {
      const verdict = match.gameStatus === other ? `You won the quiz against ${label(mine)}`
        : match.gameStatus === 'tie' ? `Your quiz against ${label(mine)} is a tie` : `${label(mine)} won the quiz`;
      await notify(ctx, to, e, verdict, match, target);
    }
  }
  return reply;
}

const setMyScoreReply = (ctx, request) => scoreAndTell(ctx, request, SUBMIT_REPLY, (id, row) => scoreReplyOf(ctx, id, row));

function register(ctx) {
  const { Parse } = ctx;
  ctx.matchData = new BoundedMap(MATCH_DATA_KEPT);

  Parse.Cloud.define('joinRandomNewGame', async (request) => {
    const me = v.signedIn(Parse, request);
    const category = v.category(Parse, v.params(request).categoryName);
    // A player waits in one random match at a time; an older wait of theirs is dropped.
    await ctx.db.query(
      `DELETE FROM "Match" WHERE "player1" = $1 AND "player2" IS NULL AND "kind" = 'random' AND "matchCategory" = $2`, [me, category]);
    await ctx.db.query(
      `DELETE FROM "Match" WHERE "kind" = 'random' AND "isWaiting" = true AND "player2" IS NULL
          AND "matchCategory" = $1 AND "createdAt" <= ${WAIT_LIMIT}`, [category]);
    const { rows } = await ctx.db.query(
      `UPDATE "Match" SET "player2" = $1, "isWaiting" = false, "updatedAt" = now()
        WHERE "objectId" = (SELECT "objectId" FROM "Match"
                             WHERE "kind" = 'random' AND "isWaiting" = true AND "player2" IS NULL AND "isCurrent" = 'true'
                               AND "matchCategory" = $2 AND "player1" <> $1 AND "createdAt" > ${WAIT_LIMIT}
                             ORDER BY "createdAt" LIMIT 1 FOR UPDATE SKIP LOCKED)
          AND "player2" IS NULL
        RETURNING "objectId", "player1"`, [me, category]);
    if (rows.length) {
      const match = await loadMatch(ctx, rows[0].objectId);
      await notify(ctx, rows[0].player1, 'MatchJoined', `${label(match.player2)} has joined your quiz`, match);
      return match;
    }
    const id = await newMatch(ctx, me, category, { isWaiting: true, kind: 'random' });
    return loadMatch(ctx, id);
  });

  Parse.Cloud.define('matchOrDelete', async (request) => {
    const me = v.signedIn(Parse, request);
    const p = v.params(request);
    const id = v.objectId(Parse, p.matchId, 'match');
    const isCancel = v.flag(Parse, p.isCancel, 'cancel flag');
    const { rows } = await ctx.db.query('SELECT "player1", "player2" FROM "Match" WHERE "objectId" = $1', [id]);
    if (!rows.length) return undefined; // already gone: nothing to join
    const row = rows[0];
    if (!keyOf(row, me)) throw v.refuse(Parse, 'You are not a player of this match.');
    if (row.player2) return loadMatch(ctx, id);
    if (isCancel) {
      const del = await ctx.db.query('DELETE FROM "Match" WHERE "objectId" = $1 AND "player2" IS NULL RETURNING 1', [id]);
      return del.rowCount ? undefined : loadMatch(ctx, id);
    }
    // Nobody came within the wait: a computer-controlled opponent takes the seat.
    const agent = await pickAgent(ctx.db);
    if (agent) {
      await ctx.db.query(
        'UPDATE "Match" SET "player2" = $2, "isWaiting" = false, "updatedAt" = now() WHERE "objectId" = $1 AND "player2" IS NULL',
        [id, agent]);
    } else {
      const del = await ctx.db.query('DELETE FROM "Match" WHERE "objectId" = $1 AND "player2" IS NULL RETURNING 1', [id]);
      if (del.rowCount) return undefined;
    }
    return loadMatch(ctx, id);
  });

  Parse.Cloud.define('createChallengeMatch', async (request) => {
    const me = v.signedIn(Parse, request);
    const p = v.params(request);
    const category = v.category(Parse, p.categoryName);
    const friend = v.objectId(Parse, p.player2Id, 'player to challenge');
    if (friend === me) throw v.refuse(Parse, 'You cannot challenge yourself.');
    const { rows: users } = await ctx.db.query('SELECT "isAgent" FROM "_User" WHERE "objectId" = $1', [friend]);
    if (!users.length) throw v.refuse(Parse, 'This player does not exist any more.');
    if (users[0].isAgent) throw v.refuse(Parse, 'This player cannot be challenged. Please play a random match instead.');
    const pendingId = async () => {
      const { rows } = await ctx.db.query(
        `SELECT "objectId" FROM "Match" WHERE "kind" = 'challenge' AND "isWaiting" = true AND "isCurrent" = 'true'
           AND "player1" = $1 AND "player2" = $2 LIMIT 1`, [me, friend]);
      return rows.length ? rows[0].objectId : null;
    };
    const remind = async (id) => {
      const match = await loadMatch(ctx, id);
      await notify(ctx, friend, 'Panding Game', `${label(match.player1)} is waiting for you to accept the challenge`, match);
      return 'reminderSend';
    };
    const pending = await pendingId();
    if (pending) return remind(pending);
    let id;
    try {
      id = await newMatch(ctx, me, category, { player2: Parse.User.createWithoutData(friend), isWaiting: true, kind: 'challenge' });
    } catch (e) {
      // A simultaneous second challenge to the same friend meets the unique pending index.
      if (e.code === Parse.Error.DUPLICATE_VALUE) {
        const again = await pendingId();
        if (again) return remind(again);
      }
      throw e;
    }
    const match = await loadMatch(ctx, id);
    await notify(ctx, friend, 'ChallengeCreated', `${label(match.player1)} has challenged you`, match);
    return match;
  });

  Parse.Cloud.define('joinChallengeMatch', async (request) => {
    const me = v.signedIn(Parse, request);
    const id = v.objectId(Parse, v.params(request).matchId, 'match');
    const row = await participantRow(ctx, id, me);
    if (row.kind === 'challenge' && row.isWaiting) {
      if (row.player2 !== me) throw v.refuse(Parse, 'Only the invited player can accept this challenge.');
      const upd = await ctx.db.query(
        'UPDATE "Match" SET "isWaiting" = false, "updatedAt" = now() WHERE "objectId" = $1 AND "isWaiting" = true RETURNING 1', [id]);
      const match = await loadMatch(ctx, id);
      if (upd.rowCount) await notify(ctx, row.player1, 'ChallengeJoined', `${label(match.player2)} has accepted your challenge`, match);
      return match;
    }
    return loadMatch(ctx, id);
  });

  Parse.Cloud.define('getMatch', async (request) => {
    const me = v.signedIn(Parse, request);
    const id = v.objectId(Parse, v.params(request).matchId, 'match');
    await participantRow(ctx, id, me);
    return loadMatch(ctx, id);
  });

  Parse.Cloud.define('setMyScore', (request) => scoreAndTell(ctx, request, SUBMIT, async (id) => {
    const match = await loadMatch(ctx, id);
    return { match, reply: match };
  }));

  Parse.Cloud.define('deleteMatch', async (request) => {
    const me = v.signedIn(Parse, request);
    const p = v.params(request);
    const id = v.objectId(Parse, p.matchId, 'match');
    const listed = v.count(Parse, p.tMatches, 'match count', 10, 0, MAX_RUNNING);
    const row = await participantRow(ctx, id, me);
    if (row.kind !== 'challenge') throw v.refuse(Parse, 'Only a challenge can be rejected.');
    if (row.player2 !== me) throw v.refuse(Parse, 'Only the invited player can reject this challenge.');
    const match = await loadMatch(ctx, id);
    const del = await ctx.db.query(
      `DELETE FROM "Match" WHERE "objectId" = $1 AND "isWaiting" = true AND "kind" = 'challenge' AND "player2" = $2 RETURNING 1`, [id, me]);
    if (!del.rowCount) throw v.refuse(Parse, 'This challenge was already accepted.');
    await notify(ctx, row.player1, 'MatchRejected', `${label(match.player2)} has rejected your challenge`, match);
    return myMatches(ctx, me, Math.max(10, listed));
  });

  Parse.Cloud.define('getMyMatches', async (request) => {
    const { me, n } = listRequest(Parse, request);
    return myMatches(ctx, me, n);
  });
}

module.exports = { MY_MATCHES, register, loadMatch, myMatches, myMatchesReply, setMyScoreReply, scoreCeiling, parseScore, SEARCH_SECONDS, WAIT_MARGIN_SECONDS };
