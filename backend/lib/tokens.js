'use strict';
// Signed, self-contained tokens: the stand-ins keep no token store, so a restart loses no log-in.
const crypto = require('crypto');

class TokenSigner {
  constructor(secret, label) {
    this.key = crypto.createHash('sha256').update(`${label}\0${secret}`).digest();
  }

  mac(text) {
    return crypto.createHmac('sha256', this.key).update(text).digest('base64url');
  }

  issue(payload) {
    const body = Buffer.from(JSON.stringify(payload)).toString('base64url');
    return `${body}.${this.mac(body)}`;
  }

  // Answers the payload, or null for a forged, malformed or expired token.
  open(token) {
    if (typeof token !== 'string' || token.length > 2048) return null;
    const dot = token.lastIndexOf('.');
    if (dot <= 0) return null;
    const body = token.slice(0, dot);
    const a = Buffer.from(this.mac(body)), b = Buffer.from(token.slice(dot + 1));
    if (a.length !== b.length || !crypto.timingSafeEqual(a, b)) return null;
    let payload;
    try {
      payload = JSON.parse(Buffer.from(body, 'base64url').toString('utf8'));
    } catch {
      return null;
    }
    if (payload.exp !== undefined && payload.exp < Date.now() / 1000) return null;
    return payload;
  }
}

// A stable numeric id for a name, like the providers' user ids.
function numericId(name, digits) {
  const h = crypto.createHash('sha256').update(String(name).toLowerCase()).digest();
  let s = String(1 + (h[0] % 9));
  for (let i = 1; s.length < digits; i++) s += String(h[i % h.length] % 10);
  return s;
}

module.exports = { TokenSigner, numericId };
