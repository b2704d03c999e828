'use strict';
// The world's settings file is shared with the client build; the backend only reads it.
const fs = require('fs');
const path = require('path');

const REQUIRED = [
  'serverHost', 'serverPort', 'postgresPort', 'backendEndpoint', 'applicationId', 'restApiKey',
  'masterKey', 'facebookAppId', 'facebookAppSecret', 'twitterConsumerKey', 'twitterConsumerSecret',
  'twitterCallbackUrl', 'moreAppsFeedUrl', 'newsPageUrl', 'androidPackageName', 'moreAppsExcludedPackage',
];

function settingsPath() {
  return process.env.WICKORA_SETTINGS || path.join(__dirname, '..', '..', '.local', 'settings.json');
}

function loadSettings(file = settingsPath()) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (e) {
    throw new Error(`cannot read the settings file ${file} (run scripts/make-settings): ${e.message}`);
  }
  const s = JSON.parse(text);
  const missing = REQUIRED.filter((k) => s[k] === undefined || s[k] === '');
  if (missing.length) throw new Error(`settings file ${file} lacks: ${missing.join(', ')}`);
  s.origin = `http://${s.serverHost}:${s.serverPort}`;
  return s;
}

module.exports = { loadSettings, settingsPath };
