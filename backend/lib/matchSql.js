'use strict';
// Server-side parts of the match rules: the deciding submission as one statement, and the
// country totals, which deciding submissions add to through a queue of per-match amounts so
// no decision waits on a country's row; one fold at a time moves the queue into CountryRank.
const { BAND } = require('../cloud/rankings');

const FOLD_LOCK = 72541803; // advisory lock key: one fold of the country queue at a time

const SQL = [
  `CREATE TABLE IF NOT EXISTS "CountryScoreDelta" (
     "id" bigserial PRIMARY KEY, "matchId" text NOT NULL, "countryName" text NOT NULL, "score" double precision NOT NULL)`,
  'CREATE INDEX IF NOT EXISTS "CountryScoreDelta_matchId_idx" ON "CountryScoreDelta" ("matchId")',

  // Stores the score of player p_me under the match's row lock and, when both are in, decides
  // the match and adds to both players' totals, the player board's tally and the country queue.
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
     -- the players by id, then the player board's tally by (level, bucket).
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
     INSERT INTO "ScoreTally" ("level", "bucket", "players")
       SELECT lvl, bkt, sum(d)::int FROM keyed GROUP BY lvl, bkt HAVING sum(d) <> 0 ORDER BY 1, 2
     ON CONFLICT ("level", "bucket") DO UPDATE SET "players" = "ScoreTally"."players" + EXCLUDED."players";
     RETURN QUERY SELECT 'decided'::text, st, seat_key, other_id;
   END
   $fn$`,

  // Moves every queued amount into CountryRank in one statement. Given a match, answers 0 at
  // once when that match's amounts are in already. Answers how many countries changed, or -1
  // when another fold runs (the caller asks again in a moment).
  `CREATE OR REPLACE FUNCTION wickora_fold_country_totals(p_match text) RETURNS integer LANGUAGE plpgsql AS $fn$
   DECLARE n integer;
   BEGIN
     IF p_match IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "CountryScoreDelta" WHERE "matchId" = p_match) THEN RETURN 0; END IF;
     IF NOT pg_try_advisory_xact_lock(${FOLD_LOCK}) THEN RETURN -1; END IF;
     -- The fold need not wait for its commit to reach the disk while it holds the lock: lost
     -- in a crash, it is lost whole, and the amounts it took are queued still.
     PERFORM set_config('synchronous_commit', 'off', true);
     WITH taken AS (DELETE FROM "CountryScoreDelta" RETURNING "countryName", "score"),
          sums AS (SELECT "countryName", sum("score") AS score FROM taken GROUP BY "countryName")
     INSERT INTO "CountryRank" ("objectId", "countryName", "cumulativeScore", "createdAt", "updatedAt", "_rperm", "_wperm")
       SELECT left(md5(random()::text || clock_timestamp()::text || "countryName"), 10), "countryName", score, now(), now(), '{*}', '{}'
         FROM sums ORDER BY "countryName"
     ON CONFLICT ("countryName") DO UPDATE
       SET "cumulativeScore" = COALESCE("CountryRank"."cumulativeScore", 0) + EXCLUDED."cumulativeScore", "updatedAt" = now();
     GET DIAGNOSTICS n = ROW_COUNT;
     RETURN n;
   END
   $fn$`,
];

module.exports = { SQL };
