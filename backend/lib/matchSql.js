'use strict';
// Server-side parts of the match rules: the deciding submission as one statement, and the
// totals most decisions share (a country's row, the player board's tally rows of the common
// totals), which deciding submissions add to through queues of per-match amounts, so no
// decision holds such a row through its durable commit; a fold then moves the amounts of the
// matches a process decided meanwhile into CountryRank and ScoreTally, and a sweep moves
// whatever is left.
const { BAND } = require('../cloud/rankings');
const { MATCH_FROM, matchJsonSql } = require('../cloud/records');
const { pushTargetSql } = require('../cloud/push');

const FOLD_LOCK = 72541803; // advisory lock key: one sweep of the whole queues at a time
// A decision's fold waits this long for the rows it adds to; the sweep adds what is left.
const FOLD_WAIT_MS = 5000;

// Moves queued amounts (those where `taken(queueTable)` holds) into CountryRank and ScoreTally
// in one statement and answers how many rows changed. Rows are locked in one order by every
// fold: countries by name, then tally rows by key.
function foldSql(taken) {
  return `WITH taken AS (DELETE FROM "CountryScoreDelta" WHERE ${taken('"CountryScoreDelta"')} RETURNING "countryName", "score"),
          sums AS (SELECT "countryName", sum("score") AS score FROM taken GROUP BY "countryName"),
          countries AS (
            INSERT INTO "CountryRank" ("objectId", "countryName", "cumulativeScore", "createdAt", "updatedAt", "_rperm", "_wperm")
              SELECT left(md5(random()::text || clock_timestamp()::text || "countryName"), 10), "countryName", score, now(), now(), '{*}', '{}'
                FROM sums ORDER BY "countryName"
            ON CONFLICT ("countryName") DO UPDATE
              SET "cumulativeScore" = COALESCE("CountryRank"."cumulativeScore", 0) + EXCLUDED."cumulativeScore", "updatedAt" = now()
            RETURNING 1),
          tally_taken AS (DELETE FROM "ScoreTallyDelta" WHERE ${taken('"ScoreTallyDelta"')} RETURNING "level", "bucket", "players"),
          tally_sums AS (SELECT "level", "bucket", sum("players")::int AS players FROM tally_taken GROUP BY 1, 2 HAVING sum("players") <> 0),
          tally AS (
            INSERT INTO "ScoreTally" ("level", "bucket", "players") SELECT * FROM tally_sums ORDER BY 1, 2
            ON CONFLICT ("level", "bucket") DO UPDATE SET "players" = "ScoreTally"."players" + EXCLUDED."players"
            RETURNING 1)
     SELECT (SELECT count(*) FROM countries) + (SELECT count(*) FROM tally)`;
}

const SQL = [
  // The queues are only ever taken whole or looked up by match: a row needs no key of its own
  // (an older world's "id" goes, with its index and sequence, which every queued amount paid for).
  `CREATE TABLE IF NOT EXISTS "CountryScoreDelta" (
     "matchId" text NOT NULL, "countryName" text NOT NULL, "score" double precision NOT NULL)`,
  'ALTER TABLE "CountryScoreDelta" DROP COLUMN IF EXISTS "id"',
  'CREATE INDEX IF NOT EXISTS "CountryScoreDelta_matchId_idx" ON "CountryScoreDelta" ("matchId")',
  `CREATE TABLE IF NOT EXISTS "ScoreTallyDelta" (
     "matchId" text NOT NULL, "level" smallint NOT NULL, "bucket" bigint NOT NULL, "players" integer NOT NULL)`,
  'ALTER TABLE "ScoreTallyDelta" DROP COLUMN IF EXISTS "id"',
  'CREATE INDEX IF NOT EXISTS "ScoreTallyDelta_matchId_idx" ON "ScoreTallyDelta" ("matchId")',

  // Stores the score of player p_me under the match's row lock and, when both are in, decides
  // the match, adds to both players' totals and queues the amounts of the countries and of the
  // player board's tally.
  // Answers the outcome: gone, stranger (not a player), alone (nobody joined), repeat, taken,
  // over, agent (the opponent is an agent without a score: ask again with p_agent_score),
  // scored or decided (with the verdict); with the caller's seat and the opponent's id.
  `CREATE OR REPLACE FUNCTION wickora_submit_score(p_match text, p_me text, p_score double precision, p_agent_score double precision)
   RETURNS TABLE (outcome text, verdict text, seat text, opponent text) LANGUAGE plpgsql AS $fn$
   DECLARE
     m record;
     seat_key text;
     other_id text;
     own double precision;
     theirs double precision;
     s1 double precision;
     s2 double precision;
     st text;
   BEGIN
     -- Every statement here finds its rows by key, so one plan serves every call; left to
     -- choose, PostgreSQL planned the decision again for each call.
     PERFORM set_config('plan_cache_mode', 'force_generic_plan', true);
     SELECT "player1", "player2", "player1Score", "player2Score", "isCurrent" INTO m
       FROM "Match" WHERE "objectId" = p_match FOR UPDATE;
     IF NOT FOUND THEN RETURN QUERY SELECT 'gone'::text, NULL::text, NULL::text, NULL::text; RETURN; END IF;
     seat_key := CASE WHEN m."player1" = p_me THEN 'player1' WHEN m."player2" = p_me THEN 'player2' END;
     IF seat_key IS NULL THEN RETURN QUERY SELECT 'stranger'::text, NULL::text, NULL::text, NULL::text; RETURN; END IF;
     IF m."player2" IS NULL THEN RETURN QUERY SELECT 'alone'::text, NULL::text, seat_key, NULL::text; RETURN; END IF;
     other_id := CASE WHEN seat_key = 'player1' THEN m."player2" ELSE m."player1" END;
     own := CASE WHEN seat_key = 'player1' THEN m."player1Score" ELSE m."player2Score" END;
     theirs := CASE WHEN seat_key = 'player1' THEN m."player2Score" ELSE m."player1Score" END;
     IF own IS NOT NULL THEN
       RETURN QUERY SELECT CASE WHEN own = p_score THEN 'repeat' ELSE 'taken' END::text, NULL::text, seat_key, other_id; RETURN;
     END IF;
     IF m."isCurrent" = 'false' THEN RETURN QUERY SELECT 'over'::text, NULL::text, seat_key, other_id; RETURN; END IF;
     IF theirs IS NULL THEN
       IF p_agent_score IS NOT NULL THEN
         theirs := p_agent_score;
       ELSIF EXISTS (SELECT 1 FROM "_User" WHERE "objectId" = other_id AND "isAgent") THEN
         RETURN QUERY SELECT 'agent'::text, NULL::text, seat_key, other_id; RETURN;
       END IF;
     END IF;
     s1 := CASE WHEN seat_key = 'player1' THEN p_score ELSE theirs END;
     s2 := CASE WHEN seat_key = 'player2' THEN p_score ELSE theirs END;
     IF s1 IS NOT NULL AND s2 IS NOT NULL THEN
       st := CASE WHEN s1 > s2 THEN 'player1' WHEN s2 > s1 THEN 'player2' ELSE 'tie' END;
     END IF;
     -- The invited player playing a challenge accepts it; a decided match waits for nobody.
     UPDATE "Match" SET "player1Score" = s1, "player2Score" = s2, "gameStatus" = st,
            "isCurrent" = CASE WHEN st IS NULL THEN "isCurrent" ELSE 'false' END,
            "isWaiting" = CASE WHEN st IS NOT NULL OR seat_key = 'player2' THEN false ELSE "isWaiting" END,
            "turn" = CASE WHEN st IS NULL THEN (CASE WHEN seat_key = 'player1' THEN 'player2' ELSE 'player1' END) END,
            "updatedAt" = now()
      WHERE "objectId" = p_match;
     IF st IS NULL THEN RETURN QUERY SELECT 'scored'::text, NULL::text, seat_key, other_id; RETURN; END IF;
     -- Agents are left out of every ranking. Rows are taken in one order: the match (above),
     -- then the players by id.
     WITH sides AS (
       SELECT u."objectId", COALESCE(u."cumulativeScore", 0) AS before, btrim(COALESCE(u."countryName", '')) AS country, x.score,
              CASE WHEN st = 'tie' THEN 0 WHEN st = x.side THEN 1 ELSE 0 END AS wins,
              CASE WHEN st = 'tie' THEN 1 ELSE 0 END AS draws,
              CASE WHEN st <> 'tie' AND st <> x.side THEN 1 ELSE 0 END AS losses
         FROM (VALUES ('player1', m."player1", s1), ('player2', m."player2", s2)) AS x(side, id, score)
         JOIN "_User" u ON u."objectId" = x.id
        WHERE u."isAgent" IS NOT TRUE
        ORDER BY u."objectId"
          FOR UPDATE OF u),
     totals AS (
       UPDATE "_User" u SET "cumulativeScore" = s.before + s.score,
              "gameStatus" = jsonb_build_object(
                'wins', COALESCE((u."gameStatus"->>'wins')::int, 0) + s.wins,
                'draws', COALESCE((u."gameStatus"->>'draws')::int, 0) + s.draws,
                'losses', COALESCE((u."gameStatus"->>'losses')::int, 0) + s.losses),
              "updatedAt" = now()
         FROM sides s WHERE u."objectId" = s."objectId"),
     queued AS (
       INSERT INTO "CountryScoreDelta" ("matchId", "countryName", "score")
         SELECT p_match, country, score FROM sides WHERE country <> '' AND country <> 'None'),
     -- Each player leaves the tally rows of the old total and joins those of the new one.
     moves AS (
       SELECT mv.t, mv.d FROM sides, LATERAL (VALUES (before, -1), (before + score, 1)) AS mv(t, d) WHERE mv.t >= 1),
     keyed AS (
       SELECT 0::smallint AS lvl, floor(t)::bigint AS bkt, d FROM moves
       UNION ALL
       SELECT 1::smallint, floor(t / ${BAND})::bigint, d FROM moves)
     INSERT INTO "ScoreTallyDelta" ("matchId", "level", "bucket", "players")
       SELECT p_match, lvl, bkt, sum(d)::int FROM keyed GROUP BY lvl, bkt HAVING sum(d) <> 0;
     RETURN QUERY SELECT 'decided'::text, st, seat_key, other_id;
   END
   $fn$`,

  // Given matches, moves their queued amounts into CountryRank and ScoreTally and answers how
  // many rows changed: a decision's totals are in before it is answered. The rows it adds to
  // are held only until this transaction's commit, which does not wait for the disk, not
  // through a decision's durable commit. Found taken by the sweep, they are in once the sweep
  // has committed (the DELETE waits for it). Without matches (the sweep), moves everything
  // queued that no fold holds, one sweep at a time: answers -1 when another sweep runs.
  `CREATE OR REPLACE FUNCTION wickora_fold_totals(p_matches text[]) RETURNS integer LANGUAGE plpgsql AS $fn$
   DECLARE n integer;
   BEGIN
     -- Lost in a crash, a fold is lost whole, and the amounts it took are queued still.
     PERFORM set_config('synchronous_commit', 'off', true);
     IF p_matches IS NULL THEN
       IF NOT pg_try_advisory_xact_lock(${FOLD_LOCK}) THEN RETURN -1; END IF;
       ${foldSql((t) => `ctid = ANY (ARRAY(SELECT ctid FROM ${t} FOR UPDATE SKIP LOCKED))`)} INTO n;
     ELSE
       PERFORM set_config('lock_timeout', '${FOLD_WAIT_MS}ms', true);
       ${foldSql(() => '"matchId" = ANY (p_matches)')} INTO n;
     END IF;
     RETURN n;
   END
   $fn$`,
  // The fold of one match, from when each decision folded its own amounts.
  'DROP FUNCTION IF EXISTS wickora_fold_totals(text)',

  // Was the test of a match's amounts being folded, when decisions waited for others' folds.
  'DROP FUNCTION IF EXISTS wickora_folded(text)',

  // The procedure as it was when each decision folded its own amounts, inside it.
  `DO $$ DECLARE p regprocedure;
   BEGIN
     FOR p IN SELECT oid::regprocedure FROM pg_proc WHERE proname = 'wickora_score' AND 'fold_error' = ANY (proargnames) LOOP
       EXECUTE 'DROP PROCEDURE ' || p;
     END LOOP;
   END $$`,

  // setMyScore in one round trip: wickora_submit_score and, for a stored or repeated score, the
  // reply (the match as JSON text without its questions and closing brace, as
  // records.matchJsonSql), what its pushes say and where they go (the opponent, as push.js
  // reads it), committed together. A decision's amounts are folded after, with those of the
  // process's other decisions (cloud/rankings.js).
  `CREATE OR REPLACE PROCEDURE wickora_score(p_match text, p_me text, p_score double precision, p_agent_score double precision,
     INOUT outcome text DEFAULT NULL, INOUT verdict text DEFAULT NULL, INOUT seat text DEFAULT NULL, INOUT opponent text DEFAULT NULL,
     INOUT reply text DEFAULT NULL, INOUT category text DEFAULT NULL, INOUT status text DEFAULT NULL,
     INOUT p1_name text DEFAULT NULL, INOUT p1_username text DEFAULT NULL, INOUT p2_name text DEFAULT NULL, INOUT p2_username text DEFAULT NULL,
     INOUT to_device text DEFAULT NULL, INOUT to_token text DEFAULT NULL, INOUT to_agent boolean DEFAULT NULL,
     INOUT to_installed boolean DEFAULT NULL)
   LANGUAGE plpgsql AS $fn$
   BEGIN
     SELECT s.outcome, s.verdict, s.seat, s.opponent INTO outcome, verdict, seat, opponent
       FROM wickora_submit_score(p_match, p_me, p_score, p_agent_score) s;
     IF outcome NOT IN ('scored', 'decided', 'repeat') THEN RETURN; END IF;
     SELECT (${matchJsonSql()})::text, m."matchCategory"::text, m."gameStatus"::text,
            p1."name"::text, p1."username"::text, p2."name"::text, p2."username"::text, ${pushTargetSql('o')}
       INTO reply, category, status, p1_name, p1_username, p2_name, p2_username, to_device, to_token, to_agent, to_installed
       FROM ${MATCH_FROM} LEFT JOIN "_User" o ON o."objectId" = opponent WHERE m."objectId" = p_match;
   END
   $fn$`,
];

module.exports = { SQL, FOLD_LOCK };
