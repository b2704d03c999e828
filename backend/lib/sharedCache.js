'use strict';
// Parse Server's cache (sessions' users, roles) kept in each process's memory, with every
// removal told to the other server processes through PostgreSQL NOTIFY: a session ended or a
// user changed on one process is dropped from the caches of all of them.
const { InMemoryCacheAdapter } = require('parse-server/lib/Adapters/Cache/InMemoryCacheAdapter');
const { listenForever } = require('./listener');

const CHANNEL = 'parse_cache';
const EVERYTHING = '*';
// Every removal Parse makes reaches all processes, so the time limit only bounds what changes
// beside Parse (our own updates of totals, friends, devices), none of which is read from the
// cached record. With N processes each player's session misses on each of them, and a miss
// costs two queries and Parse's object building: 5 s made most calls of a playing player miss.
const TTL_MS = 30000;
const MAX_ENTRIES = 10000;

class SharedCacheAdapter extends InMemoryCacheAdapter {
  constructor(db, log) {
    super({ ttl: TTL_MS, maxSize: MAX_ENTRIES });
    this.db = db;
    this.log = log;
    this.channel = null;
  }

  async start() {
    this.channel = await listenForever(this.db, CHANNEL, (payload) => (payload === EVERYTHING ? super.clear() : super.del(payload)), {
      label: 'cache', log: this.log, onLost: () => super.clear(),
    });
  }

  stop() {
    if (this.channel) this.channel.stop();
  }

  // Cached entries are trusted only while this process hears the others.
  get listening() {
    return Boolean(this.channel && this.channel.listening);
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
    return this.listening ? super.put(key, value, ttl) : Promise.resolve();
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
