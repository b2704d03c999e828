'use strict';
// Parse Dashboard for the world's operators, on the local address of the settings file only.
// The browser talks to Parse Server itself with the master key, so both stay on this machine.
const http = require('http');
const express = require('express');
const ParseDashboard = require('parse-dashboard');
const { loadSettings } = require('../lib/settings');

function main() {
  const s = loadSettings();
  for (const k of ['dashboardPort', 'dashboardUser', 'dashboardPassword']) {
    if (!s[k]) throw new Error(`settings file lacks ${k} (run scripts/setup, which adds it)`);
  }
  const dashboard = new ParseDashboard({
    apps: [{ serverURL: `${s.origin}/1`, appId: s.applicationId, masterKey: s.masterKey, appName: 'Wickora' }],
    users: [{ user: s.dashboardUser, pass: s.dashboardPassword }],
    trustProxy: 0,
  }, { allowInsecureHTTP: false });
  const app = express();
  app.get('/health', (req, res) => res.json({ status: 'ok' }));
  app.use('/', dashboard);
  const server = http.createServer(app);
  server.listen(Number(s.dashboardPort), s.serverHost, () => {
    console.log(`dashboard: listening on http://${s.serverHost}:${s.dashboardPort}/`);
  });
  const stop = () => server.close(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

try {
  main();
} catch (e) {
  console.error(`dashboard: ${e.message}`);
  process.exit(1);
}
