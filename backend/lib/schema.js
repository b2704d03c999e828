'use strict';
// Classes, fields and class-level permissions, applied at every start.
const NOBODY = {};
const EVERYONE = { '*': true };
// Shown to their owner only (and to the rules).
const PROTECTED_USER_FIELDS = ['email', 'authData', 'deviceToken', 'installationId', 'userDevice', 'friends', 'facebook_id', 'twitter_id'];
const closed = { find: NOBODY, count: NOBODY, get: NOBODY, create: NOBODY, update: NOBODY, delete: NOBODY, addField: NOBODY, protectedFields: {} };

const question = {
  question: { type: 'String' }, answer: { type: 'String' }, pOptions: { type: 'Array' }, answerDetails: { type: 'String' },
  image: { type: 'File' }, time: { type: 'Number' },
};

const definitions = [
  {
    className: '_User',
    fields: {
      name: { type: 'String' }, photoTag: { type: 'Number' }, image: { type: 'Object' }, installationId: { type: 'String' },
      userDevice: { type: 'String' }, deviceToken: { type: 'String' }, countryName: { type: 'String' },
      cumulativeScore: { type: 'Number', defaultValue: 0 }, gameStatus: { type: 'Object' }, multiplier: { type: 'Array' },
      randomLimits: { type: 'Object' }, friends: { type: 'Array' }, facebook_id: { type: 'String' }, twitter_id: { type: 'String' },
      isAgent: { type: 'Boolean', defaultValue: false },
    },
    classLevelPermissions: {
      find: EVERYONE, count: EVERYONE, get: EVERYONE, create: EVERYONE, update: EVERYONE, delete: EVERYONE, addField: NOBODY,
      protectedFields: { '*': PROTECTED_USER_FIELDS },
    },
  },
  // A device creates and updates its own installation by id; nobody reads one back (it holds
  // the device's push token), and the rules decide who may change a bound one.
  {
    className: '_Installation',
    fields: { pushId: { type: 'String' } },
    classLevelPermissions: {
      find: NOBODY, count: NOBODY, get: NOBODY, create: EVERYONE, update: EVERYONE, delete: NOBODY, addField: NOBODY, protectedFields: {},
    },
  },
  // The game has no roles; a client may not make any.
  { className: '_Role', fields: {}, classLevelPermissions: closed },
  {
    className: 'Match',
    fields: {
      player1: { type: 'Pointer', targetClass: '_User' }, player2: { type: 'Pointer', targetClass: '_User' },
      player1Score: { type: 'Number' }, player2Score: { type: 'Number' }, gameStatus: { type: 'String' },
      isWaiting: { type: 'Boolean' }, isCurrent: { type: 'String' }, matchCategory: { type: 'String' },
      matchData: { type: 'Object' }, turn: { type: 'String' }, gameLock: { type: 'Number' }, kind: { type: 'String' },
    },
    classLevelPermissions: closed,
  },
  { className: 'Questions', fields: question, classLevelPermissions: closed },
  { className: 'IPL', fields: question, classLevelPermissions: closed },
  {
    className: 'CountryRank',
    fields: { countryName: { type: 'String' }, cumulativeScore: { type: 'Number' } },
    classLevelPermissions: { ...closed, find: EVERYONE, count: EVERYONE, get: EVERYONE },
  },
];

// Indexes and constraints the rules rely on, beyond what Parse makes.
const SQL = [
  'CREATE UNIQUE INDEX IF NOT EXISTS "CountryRank_countryName_key" ON "CountryRank" ("countryName")',
  // A player's match list per seat, newest first within running and finished matches.
  'DROP INDEX IF EXISTS "Match_player1_idx"',
  'DROP INDEX IF EXISTS "Match_player2_idx"',
  'CREATE INDEX IF NOT EXISTS "Match_player1_list_idx" ON "Match" ("player1", "isCurrent", "updatedAt" DESC) INCLUDE ("player2")',
  'CREATE INDEX IF NOT EXISTS "Match_player2_list_idx" ON "Match" ("player2", "isCurrent", "updatedAt" DESC)',
  // A match's questions (matchData, about 1 kB) are written once and read by id into the
  // question cache; kept out of the row, every score, join and decision writes a row of about
  // 200 bytes to the table and its WAL instead of 1.2 kB. Set only once: it invalidates plans.
  `DO $$ BEGIN
     IF NOT EXISTS (SELECT 1 FROM pg_class WHERE oid = '"Match"'::regclass AND 'toast_tuple_target=128' = ANY (reloptions)) THEN
       ALTER TABLE "Match" SET (toast_tuple_target = 128);
     END IF;
   END $$`,
  `CREATE INDEX IF NOT EXISTS "Match_waiting_idx" ON "Match" ("matchCategory", "createdAt") WHERE "isWaiting" AND "player2" IS NULL`,
  `CREATE UNIQUE INDEX IF NOT EXISTS "Match_pending_challenge_key" ON "Match" ("player1", "player2")
     WHERE "kind" = 'challenge' AND "isWaiting" AND "isCurrent" = 'true'`,
  // The one score index: the player board, the own-rank count and Parse's own score-ordered
  // finds (its "isAgent" <> true OR IS NULL cannot use a partial index). It holds the id, the
  // read permissions and isAgent, so a page far down is picked from the index alone. Every
  // decision writes both players' entries in each score index, so there is only this one.
  // Agents keep a total of 0 and sit at the far end.
  'CREATE INDEX IF NOT EXISTS "_User_score_page_idx" ON "_User" ("cumulativeScore") INCLUDE ("objectId", "_rperm", "isAgent")',
  'DROP INDEX IF EXISTS "_User_ranked_score_idx"',
  'DROP INDEX IF EXISTS "_User_ranked_page_idx"',
  'DROP INDEX IF EXISTS "_User_cumulativeScore_idx"',
  'CREATE INDEX IF NOT EXISTS "CountryRank_cumulativeScore_idx" ON "CountryRank" ("cumulativeScore")',
  `CREATE TABLE IF NOT EXISTS "ScoreTally" ("level" smallint NOT NULL, "bucket" bigint NOT NULL, "players" integer NOT NULL,
     PRIMARY KEY ("level", "bucket"))`,
  'CREATE INDEX IF NOT EXISTS "_User_deviceToken_idx" ON "_User" ("deviceToken")',
  'CREATE INDEX IF NOT EXISTS "_Installation_pushId_idx" ON "_Installation" ("pushId")',
];

module.exports = { definitions, SQL, PROTECTED_USER_FIELDS };
