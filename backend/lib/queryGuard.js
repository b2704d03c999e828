'use strict';
// A $select or $dontSelect subquery on a protected user field would match against values the
// caller may not see; Parse answers it with an internal error. It is refused here as every
// other query on a protected field is: 400 {code: 119, error: "Permission denied"}.
const express = require('express');
const { PROTECTED_USER_FIELDS } = require('./schema');

const OPERATORS = ['$select', '$dontSelect'];
const MAX_DEPTH = 32;

function asJson(value) {
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value);
  } catch {
    return undefined;
  }
}

function selectsProtected(value, depth = 0) {
  if (!value || typeof value !== 'object' || depth > MAX_DEPTH) return false;
  for (const [k, v] of Object.entries(value)) {
    if (OPERATORS.includes(k) && v && typeof v === 'object') {
      const cls = v.query && v.query.className;
      const root = typeof v.key === 'string' ? v.key.split('.')[0] : '';
      if (cls === '_User' && PROTECTED_USER_FIELDS.includes(root)) return true;
    }
    // A where clause may also come as JSON text (query strings, batch requests).
    if (selectsProtected(k === 'where' ? asJson(v) : v, depth + 1)) return true;
  }
  return false;
}

// Mounted at /1 before Parse. Bodies are read as JSON whatever their type, as Parse reads
// them, except uploads under /files and the pages under /apps; no request of the game comes
// near the size limit.
function queryGuard(masterKey) {
  const readJson = express.json({ type: () => true, limit: '1mb' });
  const check = (req, res, next) => {
    if (req.get('X-Parse-Master-Key') === masterKey) return next();
    if (selectsProtected(req.query) || selectsProtected(req.body)) {
      return res.status(400).json({ code: 119, error: 'Permission denied' });
    }
    return next();
  };
  return (req, res, next) => {
    // Uploads, and Parse's own pages (the password reset), whose forms are not JSON.
    if (req.path.startsWith('/files/') || req.path.startsWith('/apps/')) return next();
    return readJson(req, res, (err) => {
      // The same shape Parse gives a body it cannot read, never an error page.
      if (err) return res.status(err.status || 400).json({ error: err.message });
      return check(req, res, next);
    });
  };
}

module.exports = { queryGuard, selectsProtected };
