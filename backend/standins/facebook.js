'use strict';
// Facebook stand-in: test persons log in without a password and Graph answers "me".
const express = require('express');
const { TokenSigner, numericId } = require('../lib/tokens');
const { avatarPng } = require('../lib/images');

const TOKEN_LIFETIME_SECONDS = 60 * 24 * 3600;
const NAME_RE = /^[\p{L}\p{N} .'-]{1,60}$/u;

function graphError(res, status, message, code = 190) {
  res.status(status).json({ error: { message, type: 'OAuthException', code } });
}

function facebookStandIn(settings) {
  const signer = new TokenSigner(settings.facebookAppSecret, 'facebook-access-token');
  const r = express.Router();

  const tokenOf = (req) => {
    const h = req.get('authorization') || '';
    const m = /^(?:Bearer|OAuth)\s+(.+)$/i.exec(h);
    return m ? m[1].trim() : req.query.access_token;
  };

  // Log-in of a test person: the simulator's Facebook service asks this for a token.
  r.get('/dialog/test_login', (req, res) => {
    const { client_id: clientId, name } = req.query;
    if (clientId !== settings.facebookAppId) return graphError(res, 400, 'Invalid App ID', 101);
    const scope = String(req.query.scope || 'public_profile').split(',').map((s) => s.trim()).filter(Boolean);
    if (!scope.every((p) => p === 'public_profile' || p === 'email')) return graphError(res, 400, 'Invalid scope', 100);
    const person = typeof name === 'string' && name.trim() ? name.trim() : 'Test Person';
    if (!NAME_RE.test(person)) return graphError(res, 400, 'Invalid test person name', 100);
    const id = numericId(`facebook:${person}`, 15);
    const exp = Math.floor(Date.now() / 1000) + TOKEN_LIFETIME_SECONDS;
    const accessToken = signer.issue({ id, name: person, app: settings.facebookAppId, exp });
    res.json({ access_token: accessToken, token_type: 'bearer', expires_in: TOKEN_LIFETIME_SECONDS, user_id: id, name: person });
  });

  r.get('/me', (req, res) => {
    const p = signer.open(tokenOf(req));
    if (!p) return graphError(res, 400, 'Invalid OAuth access token.');
    res.json({ id: p.id, name: p.name, updated_time: new Date(p.exp * 1000 - TOKEN_LIFETIME_SECONDS * 1000).toISOString().replace(/\.\d{3}Z$/, '+0000') });
  });

  // For the server: is this token one of ours, for our app?
  r.get('/debug_token', (req, res) => {
    if (req.query.access_token !== `${settings.facebookAppId}|${settings.facebookAppSecret}`) {
      return graphError(res, 400, 'Invalid app access token.');
    }
    const p = signer.open(req.query.input_token);
    if (!p) return res.json({ data: { is_valid: false } });
    res.json({ data: { is_valid: true, app_id: p.app, user_id: p.id, expires_at: p.exp, scopes: ['public_profile'] } });
  });

  r.get('/:id/picture', (req, res) => {
    if (!/^\d{5,20}$/.test(req.params.id)) return graphError(res, 404, 'Unknown id', 803);
    res.type('image/png').send(avatarPng(`fb${req.params.id}`, req.query.type === 'large' ? 200 : 50));
  });

  return r;
}

module.exports = { facebookStandIn };
