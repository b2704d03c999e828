'use strict';
// Parse Server's cache (sessions' users, roles) kept in each process's memory, with every
// removal told to the other server processes through PostgreSQL NOTIFY: a session ended or a
// user changed on one process is dropped from the caches of all of them.
const { InMemoryCacheAdapter } = require('parse-server/lib/Adapters/Cache/InMemoryCacheAdapter');

const CHANNEL = 'parse_cache';
const EVERYTHING = '*';
const RELISTEN_MS = 1000;
const TTL_MS = Number(process.env.XTTL || 5000);
const MAX_ENTRIES = 10000;

class SharedCacheAdapter extends InMemoryCacheAdapter {
  constructor(db, log) {
    super({ ttl: TTL_MS, maxSize: MAX_ENTRIES });
    this.db = db;
    this.log = log;
    this.listener = null;
    this.stopped = false;
  }

  async start() {
    await this.listen();
  }

  stop() {
    this.stopped = true;
    if (this.listener) this.listener.release();
    this.listener = null;
  }

  // Cached entries are trusted only while this process hears the others.
  async listen() {
    if (this.stopped) return;
    try {
      const client = await this.db.connect();
      client.on('notification', (msg) => (msg.payload === EVERYTHING ? super.clear() : super.del(msg.payload)));
      client.on('error', (e) => {
        this.log.warn(`cache: lost its notification channel (${e.message}); emptied, listening again`);
        client.release(e);
        if (this.listener === client) this.listener = null;
        super.clear();
        setTimeout(() => this.listen(), RELISTEN_MS).unref();
      });
      await client.query(`LISTEN ${CHANNEL}`);
      this.listener = client;
    } catch (e) {
      this.log.warn(`cache: cannot listen for removals (${e.message}); trying again`);
      setTimeout(() => this.listen(), RELISTEN_MS).unref();
    }
  }

  async tell(payload) {
    try {
      await this.db.query({ name: 'cache-notify', text: 'SELECT pg_notify($1, $2)', values: [CHANNEL, payload] });
    } catch (e) {
      this.log.warn(`cache: could not tell the other processes (${e.message})`);
    }
  }

  // While nobody hears the others, nothing is kept.
  put(key, value, ttl) {
    return this.listener ? super.put(key, value, ttl) : Promise.resolve();
  }

  async del(key) {
    await super.del(key);
    await this.tell(key);
  }

  async clear() {
    await super.clear();
    await this.tell(EVERYTHING);
  }
}

module.exports = { SharedCacheAdapter };
