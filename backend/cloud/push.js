'use strict';
// Match events to the other player: Apple devices through their installations (pushId),
// Android devices straight to the relay by the token on the user record.
const CODES = {
  MatchJoined: 1, MatchRejected: 2, MatchScore: 3, ChallengeJoined: 4, ChallengeCreated: 5, MatchCompleted: 6, friend: 7, 'Panding Game': 8,
};

function label(user) {
  return (user && (user.name || user.username)) || 'Your opponent';
}

// Where a player's pushes go, from their user row `u`: the columns to_device, to_token,
// to_agent, to_installed.
const pushTargetSql = (u) => `${u}."userDevice"::text AS to_device, ${u}."deviceToken"::text AS to_token, ${u}."isAgent" AS to_agent,
    EXISTS (SELECT 1 FROM "_Installation" i WHERE i."pushId" = ${u}."objectId") AS to_installed`;
const PUSH_TARGET = `SELECT ${pushTargetSql('u')} FROM "_User" u WHERE u."objectId" = $1`;

// `target`: the player's row of pushTargetSql when the caller has read it already.
async function notify(ctx, userId, condition, alert, match, target) {
  try {
    const u = target || (await ctx.db.query({ name: 'push-target', text: PUSH_TARGET, values: [userId] })).rows[0];
    if (!u || u.to_agent) return;
    const custom = { condition, matchId: (match && match.objectId) || '', categoryName: (match && match.matchCategory) || '', code: CODES[condition] };
    if (u.to_device === 'android' && u.to_token) {
      await ctx.relay.deliver(u.to_token, { alert, badge: 1, sound: 'default', custom });
    }
    if (u.to_installed) {
      const where = new ctx.Parse.Query(ctx.Parse.Installation);
      where.equalTo('pushId', userId);
      await ctx.Parse.Push.send({ where, data: { alert, badge: 1, sound: 'default', custom } }, { useMasterKey: true });
    }
  } catch (e) {
    // A push that cannot go out never undoes the move that caused it.
    ctx.log.warn(`push ${condition} to ${userId} failed: ${e.message}`);
  }
}

module.exports = { notify, label, pushTargetSql, CODES };
