'use strict';
// Push relay: holds pushes per device token and hands them to the device that long-polls
// with that token. A token is the device's address and its only credential.
const express = require('express');

const TOKEN_RE = /^[A-Za-z0-9_.:-]{8,256}$/;
const MAX_HELD = 200;
const MAX_WAIT_SECONDS = 60;

class PushRelay {
  constructor() {
    this.held = new Map(); // token -> [push]
    this.waiters = new Map(); // token -> [resolve]
    this.closing = false;
  }

  // Before the server stops: every long poll is answered now (with nothing new; held pushes
  // stay held), and later polls answer at once, so no device waits on a closing server.
  close() {
    this.closing = true;
    for (const list of [...this.waiters.values()]) for (const done of [...list]) done([]);
  }

  static validToken(token) {
    return typeof token === 'string' && TOKEN_RE.test(token);
  }

  deliver(token, push) {
    if (!PushRelay.validToken(token)) return false;
    const queue = this.held.get(token) || [];
    queue.push(push);
    if (queue.length > MAX_HELD) queue.splice(0, queue.length - MAX_HELD);
    this.held.set(token, queue);
    const waiting = this.waiters.get(token);
    if (waiting && waiting.length) waiting.shift()(this.take(token));
    return true;
  }

  take(token) {
    const queue = this.held.get(token) || [];
    this.held.delete(token);
    return queue;
  }

  // Resolves with the held pushes at once, or with the next ones within `seconds`, or with [].
  poll(token, seconds, onCancel) {
    const ready = this.take(token);
    if (ready.length || seconds <= 0 || this.closing) return Promise.resolve(ready);
    return new Promise((resolve) => {
      const list = this.waiters.get(token) || [];
      const done = (pushes) => {
        clearTimeout(timer);
        const l = this.waiters.get(token) || [];
        const i = l.indexOf(done);
        if (i >= 0) l.splice(i, 1);
        if (!l.length) this.waiters.delete(token);
        resolve(pushes);
      };
      const timer = setTimeout(() => done([]), seconds * 1000);
      list.push(done);
      this.waiters.set(token, list);
      onCancel(() => done([]));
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
      const pushes = await this.poll(token, seconds, (c) => { cancel = c; });
      if (!res.writableEnded && !res.destroyed) res.json(pushes);
      else if (pushes.length) for (const p of pushes.reverse()) this.requeue(token, p);
    });
    return r;
  }

  // A poller that went away before its answer was written leaves its pushes for the next poll.
  requeue(token, push) {
    const queue = this.held.get(token) || [];
    queue.unshift(push);
    this.held.set(token, queue);
  }
}

module.exports = { PushRelay };
