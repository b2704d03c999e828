'use strict';
// Checks of callers and parameters; every refusal is a Parse error a player can read.
const CATEGORIES = ['Questions', 'IPL'];
const ID_RE = /^[A-Za-z0-9]{1,32}$/;

function refuse(Parse, message) {
  return new Parse.Error(Parse.Error.SCRIPT_FAILED, message);
}

function signedIn(Parse, request, what = 'play online') {
  if (!request.user) throw refuse(Parse, `Please sign in to ${what}.`);
  return request.user.id;
}

function params(request) {
  const p = request.params;
  return p && typeof p === 'object' && !Array.isArray(p) ? p : {};
}

function category(Parse, value) {
  if (!CATEGORIES.includes(value)) throw refuse(Parse, 'Please choose a category: ICC World Cup or IPL.');
  return value;
}

function objectId(Parse, value, what) {
  if (typeof value !== 'string' || !ID_RE.test(value)) throw refuse(Parse, `The ${what} is missing or not valid.`);
  return value;
}

function flag(Parse, value, what) {
  if (value === true || value === 'true') return true;
  if (value === false || value === 'false' || value === undefined) return false;
  throw refuse(Parse, `The ${what} must be true or false.`);
}

// A count the client sends, as a whole number within [min, max]; absent gives the default.
function count(Parse, value, what, dflt, min, max) {
  if (value === undefined || value === null || value === '') return dflt;
  const n = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  if (!Number.isInteger(n) || n < min) throw refuse(Parse, `The ${what} must be a whole number of at least ${min}.`);
  return Math.min(n, max);
}

module.exports = { CATEGORIES, refuse, signedIn, params, category, objectId, flag, count };
