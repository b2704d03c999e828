'use strict';
// User and installation records: what a client may write, and the push bindings.
const v = require('./validate');
const { PushRelay } = require('../standins/pushRelay');
const { leaveFriendLists } = require('./friends');
const { leaveTally } = require('./rankings');

// Only the rules write these; a client's value is ignored.
const RULE_FIELDS = { cumulativeScore: 0, gameStatus: { wins: 0, draws: 0, losses: 0 }, friends: [], isAgent: false };
const MAX_MULTIPLIERS = 50;

function checkMultiplier(Parse, list) {
  if (list === null || list === undefined) return;
  if (!Array.isArray(list) || list.length > MAX_MULTIPLIERS) throw v.refuse(Parse, 'The multiplier list is not valid.');
  for (const e of list) {
    if (!e || typeof e !== 'object' || ![2, 3, 4, 5].includes(e.type)
      || typeof e.createTimeInSec !== 'number' || e.createTimeInSec < 0 || e.createTimeInSec > 3600) {
      throw v.refuse(Parse, 'The multiplier list is not valid.');
    }
  }
}

// Picture records arrive as {__type: "Object", ...} or as file records; both are kept as
// plain records with the same name and address.
function plainPicture(value) {
  if (!value || typeof value !== 'object') return value;
  if (value.__type === 'File') return { userType: 'Parse', name: value.name, url: value.url };
  const { __type, className, ...rest } = value;
  return rest;
}

function textField(Parse, obj, key, max) {
  const val = obj.get(key);
  if (val === undefined || val === null) return;
  if (typeof val !== 'string' || val.length > max) throw v.refuse(Parse, `The ${key} is not valid.`);
}

function register(ctx) {
  const { Parse } = ctx;

  // A deleted account leaves the player board's tally and every friends list. Parse keeps one
  // afterDelete per class, so both are here; one failing does not keep the other from running.
  Parse.Cloud.afterDelete(Parse.User, async (request) => {
    const failed = (await Promise.allSettled([leaveTally(ctx, request.object), leaveFriendLists(ctx, request.object.id)]))
      .find((r) => r.status === 'rejected');
    if (failed) throw failed.reason;
  });

  Parse.Cloud.beforeSave(Parse.User, (request) => {
    const u = request.object;
    if (!request.master) {
      for (const [k, dflt] of Object.entries(RULE_FIELDS)) {
        if (request.original) {
          if (u.dirty(k)) u.revert(k);
        } else {
          u.set(k, dflt);
        }
      }
    } else if (!request.original) {
      for (const [k, dflt] of Object.entries(RULE_FIELDS)) if (u.get(k) === undefined) u.set(k, dflt);
    }
    if (u.dirty('image')) u.set('image', plainPicture(u.get('image')));
    checkMultiplier(Parse, u.get('multiplier'));
    textField(Parse, u, 'name', 60);
    textField(Parse, u, 'countryName', 60);
    const device = u.get('userDevice');
    if (device !== undefined && device !== null && device !== 'android') throw v.refuse(Parse, 'The device kind is not valid.');
    const token = u.get('deviceToken');
    if (token !== undefined && token !== null && !PushRelay.validToken(token)) throw v.refuse(Parse, 'The device token is not valid.');
    const tag = u.get('photoTag');
    if (tag !== undefined && tag !== null && (typeof tag !== 'number' || tag < -1 || tag > 1000)) {
      throw v.refuse(Parse, 'The picture kind is not valid.');
    }
  });

  // One Android device belongs to the account last signed in on it.
  Parse.Cloud.afterSave(Parse.User, async (request) => {
    const token = request.object.get('deviceToken');
    if (typeof token === 'string' && token) {
      await ctx.db.query(
        `UPDATE "_User" SET "deviceToken" = NULL, "userDevice" = NULL WHERE "deviceToken" = $1 AND "objectId" <> $2`,
        [token, request.object.id]);
    }
  });

  // An installation's id is the device's own secret (nobody reads installations back). A bound
  // installation is changed only by its player, or taken over by a player signing in on that
  // device; sign-out's unbinding comes after "signOutUser" has already unbound it.
  Parse.Cloud.beforeSave(Parse.Installation, (request) => {
    if (request.master) return;
    const inst = request.object;
    const me = request.user ? request.user.id : null;
    const pushId = inst.get('pushId');
    const bindsMe = inst.dirty('pushId') && me !== null && pushId === me;
    if (inst.dirty('pushId') && pushId !== null && pushId !== undefined && !bindsMe) {
      throw v.refuse(Parse, 'A device can only be bound to the player signed in on it.');
    }
    const bound = request.original ? request.original.get('pushId') : null;
    if (bound && bound !== me && !bindsMe) throw v.refuse(Parse, 'This device is bound to another player.');
  });

  // One Apple device token receives the pushes of one user: the latest binding wins.
  Parse.Cloud.afterSave(Parse.Installation, async (request) => {
    const token = request.object.get('deviceToken');
    if (typeof token === 'string' && token && request.object.get('pushId')) {
      await ctx.db.query(
        `UPDATE "_Installation" SET "pushId" = NULL WHERE "deviceToken" = $1 AND "objectId" <> $2 AND "pushId" IS NOT NULL`,
        [token, request.object.id]);
    }
  });

  Parse.Cloud.define('signOutUser', async (request) => {
    const me = v.signedIn(Parse, request, 'sign out');
    const inst = v.params(request).installationId;
    if (inst === undefined || inst === null || inst === '') {
      // An Android device has no installation: its token lives on the user record.
      await ctx.db.query('UPDATE "_User" SET "deviceToken" = NULL, "userDevice" = NULL, "updatedAt" = now() WHERE "objectId" = $1', [me]);
    } else {
      const id = v.objectId(Parse, inst, 'installation');
      await ctx.db.query(
        'UPDATE "_Installation" SET "pushId" = NULL, "updatedAt" = now() WHERE "objectId" = $1 AND "pushId" = $2', [id, me]);
    }
    return true;
  });
}

module.exports = { register, plainPicture, checkMultiplier };
