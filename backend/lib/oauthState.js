'use strict';
// What the Twitter stand-in remembers between requests, kept in PostgreSQL so every server
// process behind the proxy sees it: the nonces already used and the pending request tokens.
const TABLES = [
  `CREATE TABLE IF NOT EXISTS "OAuthNonce" ("key" text PRIMARY KEY, "expires" timestamptz NOT NULL)`,
  `CREATE TABLE IF NOT EXISTS "OAuthRequestToken" (
     "token" text PRIMARY KEY, "secret" text NOT NULL, "callback" text NOT NULL, "expires" timestamptz NOT NULL,
     "verifier" text, "screenName" text)`,
];
// Expired rows are swept now and then rather than on every request.
const SWEEP_EVERY = 500;

class OAuthState {
  constructor(db) {
    this.db = db;
    this.writes = 0;
  }

  async start() {
    for (const sql of TABLES) await this.db.query(sql);
  }

  async sweep() {
    if (++this.writes % SWEEP_EVERY !== 0) return;
    await this.db.query('DELETE FROM "OAuthNonce" WHERE "expires" <= now()');
    await this.db.query('DELETE FROM "OAuthRequestToken" WHERE "expires" <= now()');
  }

  // True the first time a nonce is seen within its lifetime, on any process.
  async firstUse(key, seconds) {
    const r = await this.db.query({
      name: 'oauth-nonce',
      text: `INSERT INTO "OAuthNonce" ("key", "expires") VALUES ($1, now() + make_interval(secs => $2))
             ON CONFLICT ("key") DO UPDATE SET "expires" = EXCLUDED."expires" WHERE "OAuthNonce"."expires" <= now()
             RETURNING 1`,
      values: [key, seconds],
    });
    await this.sweep();
    return r.rowCount === 1;
  }

  async addRequestToken(token, { secret, callback, seconds }) {
    await this.db.query(
      `INSERT INTO "OAuthRequestToken" ("token", "secret", "callback", "expires") VALUES ($1, $2, $3, now() + make_interval(secs => $4))`,
      [token, secret, callback, seconds]);
    await this.sweep();
  }

  // The pending request token, or null when unknown or expired.
  async requestToken(token) {
    if (typeof token !== 'string' || !token) return null;
    const { rows } = await this.db.query(
      'SELECT "secret", "callback", "verifier", "screenName" FROM "OAuthRequestToken" WHERE "token" = $1 AND "expires" > now()', [token]);
    return rows[0] || null;
  }

  async authorise(token, verifier, screenName) {
    await this.db.query('UPDATE "OAuthRequestToken" SET "verifier" = $2, "screenName" = $3 WHERE "token" = $1', [token, verifier, screenName]);
  }

  // Removes the token; true only for the one caller that removed it (an access token is
  // handed out once per request token).
  async dropRequestToken(token) {
    const r = await this.db.query('DELETE FROM "OAuthRequestToken" WHERE "token" = $1', [token]);
    return r.rowCount === 1;
  }
}

module.exports = { OAuthState };
