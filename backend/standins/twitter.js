'use strict';
// Twitter stand-in speaking OAuth 1.0a (RFC 5849): request token, authorise page, access
// token, and the user timeline. Every request must carry a valid HMAC-SHA1 signature.
const crypto = require('crypto');
const express = require('express');
const { Verifier } = require('../lib/oauth1');
const { TokenSigner, numericId } = require('../lib/tokens');
const { avatarPng } = require('../lib/images');

const REQUEST_TOKEN_SECONDS = 15 * 60;
const SCREEN_NAME_RE = /^[A-Za-z0-9_]{1,15}$/;

const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
const form = (obj) => new URLSearchParams(obj).toString();

// state: an OAuthState, shared by every server process through the database.
function twitterStandIn(settings, state) {
  const verifier = new Verifier(state);
  const accessSigner = new TokenSigner(settings.twitterConsumerSecret, 'twitter-access-token');
  const r = express.Router();
  r.use(express.urlencoded({ extended: false, limit: '16kb' }));

  const origin = (req) => `${req.protocol}://${req.get('host')}`;
  const refuse = (res, reason) => res.status(401).json({ errors: [{ code: 32, message: `Could not authenticate you (${reason}).` }] });

  const accessSecretOf = (token) => crypto.createHmac('sha256', accessSigner.key).update(`secret:${token}`).digest('base64url');
  const openAccess = (token) => accessSigner.open(typeof token === 'string' ? token.slice(token.indexOf('-') + 1) : null);
  const userOf = (screenName) => ({
    id: Number(numericId(`twitter:${screenName}`, 12)),
    id_str: numericId(`twitter:${screenName}`, 12),
    screen_name: screenName,
    name: screenName,
    profile_image_url_https: `${settings.origin}/twitter/profile_images/${numericId(`twitter:${screenName}`, 12)}.png`,
  });

  r.post('/oauth/request_token', async (req, res) => {
    const v = await verifier.verify(req, origin(req), (o) =>
      (o.oauth_consumer_key === settings.twitterConsumerKey && !o.oauth_token ? { consumerSecret: settings.twitterConsumerSecret } : null));
    if (!v.ok) return refuse(res, v.reason);
    const callback = v.oauth.oauth_callback;
    if (!callback || (callback !== 'oob' && !/^https?:\/\//.test(callback))) return refuse(res, 'oauth_callback missing or not an address');
    const token = crypto.randomBytes(16).toString('hex');
    const secret = crypto.randomBytes(24).toString('base64url');
    await state.addRequestToken(token, { secret, callback, seconds: REQUEST_TOKEN_SECONDS });
    res.type('application/x-www-form-urlencoded').send(form({ oauth_token: token, oauth_token_secret: secret, oauth_callback_confirmed: 'true' }));
  });

  r.get('/oauth/authorize', async (req, res) => {
    const token = String(req.query.oauth_token || '');
    const pending = await state.requestToken(token);
    if (!pending) {
      return res.status(400).type('html').send('<!doctype html><title>Twitter</title><p>This authorisation request is invalid or has expired.</p>');
    }
    const t = escapeHtml(token);
    res.type('html').send(`<!doctype html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>Authorise Wickora to use your account?</title></head>
<body style="font-family:sans-serif;margin:16px">
<h2>Authorise Wickora to use your account?</h2>
<form method="get" action="authorize/decide">
<input type="hidden" name="oauth_token" value="${t}">
<label>Screen name <input name="screen_name" value="cricketfan" maxlength="15" pattern="[A-Za-z0-9_]{1,15}"></label>
<p><button type="submit" name="action" value="allow" id="allow">Authorise app</button>
<button type="submit" name="action" value="deny" id="cancel">Cancel</button></p>
</form></body></html>`);
  });

  r.get('/oauth/authorize/decide', async (req, res) => {
    const token = String(req.query.oauth_token || '');
    const pending = await state.requestToken(token);
    if (!pending) return res.status(400).type('html').send('<p>This authorisation request is invalid or has expired.</p>');
    const back = (params) => {
      if (pending.callback === 'oob') return res.type('html').send(`<p>${escapeHtml(JSON.stringify(params))}</p>`);
      const u = new URL(pending.callback);
      for (const [k, v] of Object.entries(params)) u.searchParams.set(k, v);
      res.redirect(302, u.toString());
    };
    if (req.query.action !== 'allow') {
      await state.dropRequestToken(token);
      return back({ denied: token });
    }
    const screenName = String(req.query.screen_name || 'cricketfan');
    if (!SCREEN_NAME_RE.test(screenName)) return res.status(400).type('html').send('<p>A screen name has 1 to 15 letters, digits or underscores.</p>');
    const verifierCode = crypto.randomBytes(16).toString('hex');
    await state.authorise(token, verifierCode, screenName);
    back({ oauth_token: token, oauth_verifier: verifierCode });
  });

  r.post('/oauth/access_token', async (req, res) => {
    let pending = null;
    const v = await verifier.verify(req, origin(req), async (o) => {
      pending = await state.requestToken(o.oauth_token);
      if (o.oauth_consumer_key !== settings.twitterConsumerKey || !pending) return null;
      return { consumerSecret: settings.twitterConsumerSecret, tokenSecret: pending.secret };
    });
    if (!v.ok) return refuse(res, v.reason);
    if (!pending.verifier || v.oauth.oauth_verifier !== pending.verifier || !await state.dropRequestToken(v.oauth.oauth_token)) {
      return refuse(res, 'the request token is not authorised');
    }
    const user = userOf(pending.screenName);
    const accessToken = `${user.id_str}-${accessSigner.issue({ id: user.id_str, sn: user.screen_name })}`;
    res.type('application/x-www-form-urlencoded').send(form({
      oauth_token: accessToken, oauth_token_secret: accessSecretOf(accessToken), user_id: user.id_str, screen_name: user.screen_name,
    }));
  });

  const signedUser = async (req, res) => {
    let who = null;
    const v = await verifier.verify(req, origin(req), (o) => {
      who = openAccess(o.oauth_token);
      if (o.oauth_consumer_key !== settings.twitterConsumerKey || !who) return null;
      return { consumerSecret: settings.twitterConsumerSecret, tokenSecret: accessSecretOf(o.oauth_token) };
    });
    if (!v.ok) { refuse(res, v.reason); return null; }
    return userOf(who.sn);
  };

  r.get('/1.1/account/verify_credentials.json', async (req, res) => {
    const me = await signedUser(req, res);
    if (me) res.json(me);
  });

  r.get('/1.1/statuses/user_timeline.json', async (req, res) => {
    const me = await signedUser(req, res);
    if (!me) return;
    const screenName = String(req.query.screen_name || me.screen_name);
    if (!SCREEN_NAME_RE.test(screenName)) return res.status(404).json({ errors: [{ code: 34, message: 'Sorry, that page does not exist.' }] });
    const count = Math.max(0, Math.min(200, Number.parseInt(req.query.count ?? '20', 10) || 0));
    const user = userOf(screenName);
    // Every account of the stand-in has posted once, except those named "quiet…".
    const tweets = screenName.toLowerCase().startsWith('quiet') ? [] : [{
      id_str: numericId(`tweet:${screenName}`, 18),
      created_at: 'Sat Mar 28 09:30:00 +0000 2015',
      text: 'Watching the cricket today.',
      user,
    }];
    res.json(tweets.slice(0, count));
  });

  r.get('/profile_images/:id.png', (req, res) => {
    if (!/^\d{5,20}$/.test(req.params.id)) return res.status(404).end();
    res.type('image/png').send(avatarPng(`tw${req.params.id}`, 96));
  });

  return r;
}

module.exports = { twitterStandIn };
