'use strict';
// Facebook and Twitter log-in checked against the stand-ins, never taken on trust.
const { authorize } = require('./oauth1');

const fail = (Parse, why) => new Parse.Error(Parse.Error.OBJECT_NOT_FOUND, `${why} Please sign in again.`);

// The built-in Twitter adapter insists on an OAuth "code" before every lookup; our client
// sends the OAuth 1.0a access token instead, which validateAuthData checks below.
function switchOffTwitterCodeCheck() {
  const builtIn = require('parse-server/lib/Adapters/Auth/twitter').default;
  const proto = Object.getPrototypeOf(builtIn);
  if (Object.prototype.hasOwnProperty.call(proto, 'beforeFind')) delete proto.beforeFind;
}

function authOptions(settings, Parse) {
  switchOffTwitterCodeCheck();
  const facebook = {
    validateOptions() {},
    validateAppId() { return Promise.resolve(); },
    async validateAuthData(authData) {
      if (!authData || typeof authData.id !== 'string' || typeof authData.access_token !== 'string') {
        throw fail(Parse, 'Facebook log-in data is incomplete.');
      }
      const u = new URL('debug_token', settings.facebookUrl);
      u.searchParams.set('input_token', authData.access_token);
      u.searchParams.set('access_token', `${settings.facebookAppId}|${settings.facebookAppSecret}`);
      const r = await fetch(u).catch(() => null);
      const body = r && r.ok ? await r.json().catch(() => null) : null;
      const d = body && body.data;
      if (!d || !d.is_valid || d.app_id !== settings.facebookAppId || d.user_id !== authData.id) {
        throw fail(Parse, 'Facebook did not confirm this log-in.');
      }
    },
  };
  const twitter = {
    validateOptions() {},
    validateAppId() { return Promise.resolve(); },
    async validateAuthData(authData) {
      if (!authData || typeof authData.id !== 'string' || typeof authData.auth_token !== 'string'
        || typeof authData.auth_token_secret !== 'string') {
        throw fail(Parse, 'Twitter log-in data is incomplete.');
      }
      if (authData.consumer_key !== undefined && authData.consumer_key !== settings.twitterConsumerKey) {
        throw fail(Parse, 'Twitter log-in is for another app.');
      }
      // Signed with our own consumer secret: what the client sends is never trusted for it.
      const url = new URL('1.1/account/verify_credentials.json', settings.twitterUrl).toString();
      const header = authorize({
        method: 'GET', url, consumerKey: settings.twitterConsumerKey, consumerSecret: settings.twitterConsumerSecret,
        token: authData.auth_token, tokenSecret: authData.auth_token_secret,
      });
      const r = await fetch(url, { headers: { Authorization: header } }).catch(() => null);
      const me = r && r.ok ? await r.json().catch(() => null) : null;
      if (!me || me.id_str !== authData.id) throw fail(Parse, 'Twitter did not confirm this log-in.');
    },
  };
  return { facebook, twitter };
}

module.exports = { authOptions };
