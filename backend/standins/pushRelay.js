'use strict';
// Push relay: holds pushes per device token and hands them to the device that long-polls with
// that token. A token is the device's address and its only credential. Held pushes live in
// PostgreSQL, so they outlive a restart of the server and reach a poller of any server process
// (NOTIFY wakes the waiting polls); each is taken by exactly one poll.
const express = require('express');
const { listenForever } = require('../lib/listener');

const TOKEN_RE = /^[A-Za-z0-9_.:-]{8,256}$/;
const MAX_HELD = 200;
const MAX_WAIT_SECONDS = 60;
const CHANNEL = 'push_relay';

const TABLE_SQL = `CREATE TABLE IF NOT EXISTS "PushQueue" (
  "id" bigserial PRIMARY KEY, "token" text NOT NULL, "push" jsonb NOT NULL, "createdAt" timestamptz NOT NULL DEFAULT now())`;
const INDEX_SQL = 'CREATE INDEX IF NOT EXISTS "PushQueue_token_idx" ON "PushQueue" ("token", "id")';

class PushRelay {
  constructor(db, log = { warn() {} }) {
    this.db = db;
    this.log = log;
    this.waiters = new Map(); // token -> Map of wake function -> finish-with-nothing function
    this.channel = null;
    this.closing = false;
  }

  // Before the server stops: every long poll is answered now (with nothing new; held pushes
  // stay held), and later polls answer at once, so no device waits on a closing server.
  close() {
    this.closing = true;
    for (const set of [...this.waiters.values()]) for (const giveUp of [...set.values()]) giveUp();
    this.stop();
  }

  static validToken(token) {
    return typeof token === 'string' && TOKEN_RE.test(token);
  }

  async start() {
    await this.db.query(TABLE_SQL);
    await this.db.query(INDEX_SQL);
    await this.listen();
  }

  stop() {
    if (this.channel) this.channel.stop();
  }

  // A push queued while the channel was down woke nobody: every waiting poll looks again once
  // it is back.
  async listen() {
    this.channel = await listenForever(this.db, CHANNEL, (token) => this.wake(token), {
      label: 'push relay', log: this.log, onListening: () => { for (const token of [...this.waiters.keys()]) this.wake(token); },
    });
  }

  // Queues a push for the token; false for a token that cannot be an address.
  async deliver(token, push) {
    if (!PushRelay.validToken(token)) return false;
    await this.db.query('INSERT INTO "PushQueue" ("token", "push") VALUES ($1, $2)', [token, push]);
    await this.db.query(
      `DELETE FROM "PushQueue" WHERE "token" = $1 AND "id" NOT IN
         (SELECT "id" FROM "PushQueue" WHERE "token" = $1 ORDER BY "id" DESC LIMIT ${MAX_HELD})`, [token]);
    await this.db.query('SELECT pg_notify($1, $2)', [CHANNEL, token]);
    this.wake(token); // this process's polls need not wait for the round trip
    return true;
  }

  // Takes every held push of the token, oldest first; rows keep their ids for a requeue.
  async take(token) {
    const { rows } = await this.db.query(
      `DELETE FROM "PushQueue" WHERE "id" IN
         (SELECT "id" FROM "PushQueue" WHERE "token" = $1 ORDER BY "id" FOR UPDATE SKIP LOCKED)
       RETURNING "id", "push"`, [token]);
    return rows.sort((a, b) => Number(a.id) - Number(b.id));
  }

  // A poller that went away before its answer was written leaves its pushes, in their order,
  // for the next poll.
  async requeue(token, rows) {
    for (const r of rows) {
      await this.db.query('INSERT INTO "PushQueue" ("id", "token", "push") VALUES ($1, $2, $3) ON CONFLICT DO NOTHING',
        [r.id, token, r.push]);
    }
    if (rows.length) this.wake(token);
  }

  wake(token) {
    const set = this.waiters.get(token);
    if (set) for (const w of [...set.keys()]) w();
  }

  // Resolves with the held rows at once, or with the next ones within `seconds`, or with [].
  poll(token, seconds, onCancel) {
    const wait = this.closing ? 0 : seconds;
    return new Promise((resolve, reject) => {
      let finished = false, checking = false, again = false;
      const set = this.waiters.get(token) || new Map();
      this.waiters.set(token, set);
      const finish = (rows) => {
        if (finished) return;
        finished = true;
        clearTimeout(timer);
        set.delete(check);
        if (!set.size && this.waiters.get(token) === set) this.waiters.delete(token);
        resolve(rows);
      };
      // Registered before the first look, so a push queued meanwhile still wakes it.
      const check = async () => {
        if (finished) return;
        if (checking) { again = true; return; }
        checking = true;
        try {
          do {
            again = false;
            const rows = await this.take(token);
            if (rows.length) {
              if (finished) await this.requeue(token, rows);
              else finish(rows);
              return;
            }
          } while (again && !finished);
        } catch (e) {
          finished = true;
          clearTimeout(timer);
          set.delete(check);
          reject(e);
          return;
        } finally {
          checking = false;
        }
        if (wait <= 0) finish([]);
      };
      // Without a wait the first look answers (a timer of 0 would beat the database).
      const timer = wait > 0 ? setTimeout(() => finish([]), wait * 1000) : null;
      set.set(check, () => finish([]));
      onCancel(() => finish([]));
      check();
    });
  }

  router() {
    const r = express.Router();
    r.get('/poll', async (req, res) => {
      const { token } = req.query;
      if (!PushRelay.validToken(token)) {
        return res.status(400).json({ error: 'token must be 8 to 256 letters, digits or _.:-' });
      }
      let seconds = req.query.timeout === undefined ? 25 : Number(req.query.timeout);
      if (!Number.isFinite(seconds) || seconds < 0) return res.status(400).json({ error: 'timeout must be a number of seconds' });
      seconds = Math.min(seconds, MAX_WAIT_SECONDS);
      let cancel = null;
      res.on('close', () => cancel && cancel());
      let rows;
      try {
        rows = await this.poll(token, seconds, (c) => { cancel = c; });
      } catch (e) {
        this.log.warn(`push relay: poll failed: ${e.message}`);
        if (!res.writableEnded && !res.destroyed) res.status(503).json({ error: 'the relay cannot reach its queue' });
        return;
      }
      if (!res.writableEnded && !res.destroyed) res.json(rows.map((row) => row.push));
      else if (rows.length) await this.requeue(token, rows).catch((e) => this.log.warn(`push relay: requeue failed: ${e.message}`));
    });
    return r;
  }
}

module.exports = { PushRelay };
