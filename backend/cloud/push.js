'use strict';
// Match events to the other player: Apple devices through their installations (pushId),
// Android devices straight to the relay by the token on the user record.
const CODES = {
  MatchJoined: 1, MatchRejected: 2, MatchScore: 3, ChallengeJoined: 4, ChallengeCreated: 5, MatchCompleted: 6, friend: 7, 'Panding Game': 8,
};

function label(user) {
  return (user && (user.name || user.username)) || 'Your opponent';
}

const PUSH_TARGET = `SELECT "userDevice", "deviceToken", "isAgent",
    EXISTS (SELECT 1 FROM "_Installation" WHERE "pushId" = $1) AS "hasInstallation" FROM "_User" WHERE "objectId" = $1`;

async function notify(ctx, userId, condition, alert, match) {
  try {
    const { rows } = await ctx.db.query({ name: 'push-target', text: PUSH_TARGET, values: [userId] });
    const u = rows[0];
    if (!u || u.isAgent) return;
    const custom = { condition, matchId: (match && match.objectId) || '', categoryName: (match && match.matchCategory) || '', code: CODES[condition] };
    if (u.userDevice === 'android' && u.deviceToken) {
      await ctx.relay.deliver(u.deviceToken, { alert, badge: 1, sound: 'default', custom });
    }
    if (u.hasInstallation) {
      const where = new ctx.Parse.Query(ctx.Parse.Installation);
      where.equalTo('pushId', userId);
      await ctx.Parse.Push.send({ where, data: { alert, badge: 1, sound: 'default', custom } }, { useMasterKey: true });
    }
  } catch (e) {
    // A push that cannot go out never undoes the move that caused it.
    ctx.log.warn(`push ${condition} to ${userId} failed: ${e.message}`);
  }
}

module.exports = { notify, label, CODES };
