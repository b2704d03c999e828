'use strict';
// Mailbox stand-in: the mails the world has sent (password resets), newest first, as a page a
// person reads in a browser and as JSON for tests. Only the owner's world writes the folder,
// and the server listens on the loopback address only.
const fs = require('fs');
const path = require('path');
const express = require('express');

const escapeHtml = (s) => String(s).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function readMails(dir) {
  let names = [];
  try {
    names = fs.readdirSync(dir).filter((n) => n.endsWith('.txt'));
  } catch {
    return [];
  }
  const mails = [];
  for (const name of names) {
    let text;
    try {
      text = fs.readFileSync(path.join(dir, name), 'utf8');
    } catch {
      continue;
    }
    const split = text.indexOf('\n\n');
    const head = split < 0 ? text : text.slice(0, split);
    const field = (key) => (head.split('\n').find((l) => l.startsWith(`${key}: `)) || '').slice(key.length + 2);
    mails.push({ id: name.replace(/\.txt$/, ''), sentAt: Number(name.split('-')[0]) || 0, to: field('To'), subject: field('Subject'), text: split < 0 ? '' : text.slice(split + 2).trimEnd() });
  }
  return mails.sort((a, b) => b.sentAt - a.sentAt || (a.id < b.id ? 1 : -1));
}

const linkify = (text) => escapeHtml(text).replace(/https?:\/\/[^\s<]+/g, (u) => `<a href="${u}">${u}</a>`);

function mailboxStandIn(dir) {
  const r = express.Router();
  r.get('/messages.json', (req, res) => {
    const to = typeof req.query.to === 'string' ? req.query.to.toLowerCase() : null;
    res.json(readMails(dir).filter((m) => !to || m.to.toLowerCase() === to));
  });
  r.get('/', (req, res) => {
    const mails = readMails(dir);
    const items = mails.map((m) => `<li><h2>${escapeHtml(m.subject)}</h2><p>To: ${escapeHtml(m.to)} · ${new Date(m.sentAt).toISOString()}</p><pre>${linkify(m.text)}</pre></li>`).join('\n');
    res.type('html').send(`<!doctype html><meta charset="utf-8"><title>Mailbox</title><h1>Mailbox</h1>${mails.length ? `<ul>${items}</ul>` : '<p>No mail has been sent.</p>'}`);
  });
  return r;
}

module.exports = { mailboxStandIn, readMails };
