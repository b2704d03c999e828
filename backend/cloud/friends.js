'use strict';
// Friends lists (one-way: a player's own list) and the user search.
const v = require('./validate');
const { PUBLIC_USER_COLUMNS, publicUser } = require('./records');
const { notify, label } = require('./push');

// One limit for both: a list never holds more friends than getMyFriends hands back.
const MAX_FRIENDS = 500;
const MAX_RESULTS = 50;
const COLUMNS = PUBLIC_USER_COLUMNS.map((c) => `"${c}"`).join(', ');

// The ids of a friends list that still name a player, in the list's order: ids of accounts
// deleted before their deletion cleared them from every list drop out here.
function livingFriends(list) {
  return `COALESCE((SELECT jsonb_agg(e.id ORDER BY e.n) FROM jsonb_array_elements(COALESCE(${list}, '[]'::jsonb)) WITH ORDINALITY e(id, n)
                     WHERE EXISTS (SELECT 1 FROM "_User" f WHERE f."objectId" = e.id #>> '{}')), '[]'::jsonb)`;
}

async function userRow(ctx, id) {
  const { rows } = await ctx.db.query(`SELECT ${COLUMNS} FROM "_User" WHERE "objectId" = $1`, [id]);
  return rows[0] || null;
}

// Plain text for LIKE: the wildcard characters stand for themselves.
function likePattern(text) {
  return `%${text.toLowerCase().replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

function register(ctx) {
  const { Parse } = ctx;

  // A deleted account leaves every friends list at once.
  Parse.Cloud.afterDelete(Parse.User, async (request) => {
    await ctx.db.query(
      `UPDATE "_User" SET "friends" = "friends" - $1::text, "updatedAt" = now() WHERE "friends" ? $1::text`, [request.object.id]);
  });

  Parse.Cloud.define('getMyFriends', async (request) => {
    const me = v.signedIn(Parse, request, 'see your friends');
    // The friends screen has no paging, so every friend is listed; the count is only checked.
    v.count(Parse, v.params(request).numberOfUser, 'number of users', 10, 1, MAX_FRIENDS);
    const { rows } = await ctx.db.query(
      `SELECT ${COLUMNS} FROM "_User"
        WHERE "objectId" IN (SELECT jsonb_array_elements_text(COALESCE("friends", '[]'::jsonb)) FROM "_User" WHERE "objectId" = $1)
          AND "isAgent" IS NOT TRUE
        ORDER BY lower(COALESCE("name", "username")) LIMIT ${MAX_FRIENDS}`, [me]);
    return rows.map(publicUser);
  });

  Parse.Cloud.define('addFriend', async (request) => {
    const me = v.signedIn(Parse, request, 'add friends');
    const friend = v.objectId(Parse, v.params(request).friendId, 'friend');
    if (friend === me) throw v.refuse(Parse, 'You cannot add yourself as a friend.');
    const target = await userRow(ctx, friend);
    if (!target || target.isAgent) throw v.refuse(Parse, 'This player does not exist any more.');
    // Only living friends count toward the limit; the list is written back without the others.
    const { rows } = await ctx.db.query(
      `UPDATE "_User" u SET "friends" = ${livingFriends('u."friends"')} || to_jsonb($2::text), "updatedAt" = now()
        WHERE u."objectId" = $1 AND NOT (COALESCE(u."friends", '[]'::jsonb) @> jsonb_build_array($2::text))
          AND jsonb_array_length(${livingFriends('u."friends"')}) < ${MAX_FRIENDS}
        RETURNING u."name", u."username"`, [me, friend]);
    if (rows.length) {
      await notify(ctx, friend, 'friend', `${label(rows[0])} has added you as a friend`, null);
    } else {
      const mine = await ctx.db.query(
        `SELECT COALESCE("friends", '[]'::jsonb) @> jsonb_build_array($2::text) AS has FROM "_User" WHERE "objectId" = $1`, [me, friend]);
      if (!mine.rows[0] || !mine.rows[0].has) throw v.refuse(Parse, `You already have ${MAX_FRIENDS} friends.`);
    }
    return true;
  });

  Parse.Cloud.define('deleteFriend', async (request) => {
    const me = v.signedIn(Parse, request, 'change your friends');
    const friend = v.objectId(Parse, v.params(request).friendId, 'friend');
    await ctx.db.query(
      `UPDATE "_User" SET "friends" = COALESCE((SELECT jsonb_agg(e) FROM jsonb_array_elements(COALESCE("friends", '[]'::jsonb)) e
                                                 WHERE e <> to_jsonb($2::text)), '[]'::jsonb), "updatedAt" = now()
        WHERE "objectId" = $1`, [me, friend]);
    return true;
  });

  Parse.Cloud.define('searchUser', async (request) => {
    const me = v.signedIn(Parse, request, 'search players');
    const q = v.params(request).searchQuery;
    if (typeof q !== 'string') throw v.refuse(Parse, 'Please type a name to search for.');
    const text = q.trim();
    if (!text) return [];
    if (text.length > 50) throw v.refuse(Parse, 'Please search with at most 50 characters.');
    const { rows } = await ctx.db.query(
      `SELECT ${COLUMNS} FROM "_User"
        WHERE "objectId" <> $1 AND "isAgent" IS NOT TRUE
          AND (lower("username") LIKE $2 ESCAPE '\\' OR lower(COALESCE("name", '')) LIKE $2 ESCAPE '\\')
        ORDER BY lower(COALESCE("name", "username")) LIMIT ${MAX_RESULTS}`, [me, likePattern(text)]);
    return rows.map(publicUser);
  });
}

module.exports = { register, likePattern, MAX_FRIENDS };
