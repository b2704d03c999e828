'use strict';
// A PostgreSQL LISTEN that lasts: one pool connection held for the channel, and when that
// connection is lost (a database restart, a killed backend) it is released and the channel is
// listened to again after a pause, until stop().
const CHANNEL_RE = /^[a-z_][a-z0-9_]*$/;
const RETRY_MS = 1000;

// onMessage(payload) for each notification; onLost() when the channel is lost (messages may
// be missed until it is back); onListening() each time LISTEN has taken, the first time too.
// Resolves after the first attempt, listening or not; `listening` tells which.
async function listenForever(db, channel, onMessage, { label, log, onLost = () => {}, onListening = () => {}, retryMs = RETRY_MS }) {
  if (!CHANNEL_RE.test(channel)) throw new Error(`${label}: "${channel}" cannot be a channel name`);
  let client = null;
  let stopped = false;

  const again = () => { if (!stopped) setTimeout(listen, retryMs).unref(); };
  async function listen() {
    if (stopped) return;
    let c = null;
    let lost = false;
    // Once per connection, whether the failure shows as its error event, a failed query or both.
    const lose = (e, what) => {
      if (lost) return;
      lost = true;
      if (c) c.release(e); // given back broken: the pool drops it
      if (client === c && c) {
        client = null;
        onLost();
      }
      log.warn(`${label}: ${what} (${e.message}); listening again`);
      again();
    };
    try {
      c = await db.connect();
      c.on('notification', (msg) => onMessage(msg.payload));
      c.on('error', (e) => lose(e, 'lost its notification channel'));
      await c.query(`LISTEN ${channel}`);
    } catch (e) {
      lose(e, `cannot listen on ${channel}`);
      return;
    }
    if (lost) return;
    if (stopped) {
      c.release(true);
      return;
    }
    client = c;
    onListening();
  }

  await listen();
  return {
    get listening() { return client !== null; },
    stop() {
      stopped = true;
      // Closed, not given back: a pooled connection would go on listening, and hearing.
      if (client) client.release(true);
      client = null;
    },
  };
}

module.exports = { listenForever };
