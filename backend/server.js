'use strict';
// The local backend world: Parse Server (mounted at /1) on PostgreSQL with the game's Cloud
// Code, and the stand-ins for push delivery, Facebook, Twitter, the more-apps feed and news.
const fs = require('fs');
const http = require('http');
const path = require('path');
const express = require('express');
const { Pool } = require('pg');
const { ParseServer } = require('parse-server');
const FSFilesAdapter = require('@parse/fs-files-adapter');

const { loadSettings } = require('./lib/settings');
const schema = require('./lib/schema');
const { authOptions } = require('./lib/authAdapters');
const { RelayPushAdapter } = require('./lib/relayPushAdapter');
const { fileMailAdapter } = require('./lib/mail');
const { seedIfEmpty } = require('./lib/seed');
const { transactions } = require('./lib/transactions');
const matchSql = require('./lib/matchSql');
const { sweepQueuedTotals } = require('./cloud/rankings');
const { queryGuard } = require('./lib/queryGuard');
const { PushRelay } = require('./standins/pushRelay');
const { facebookStandIn } = require('./standins/facebook');
const { twitterStandIn } = require('./standins/twitter');
const { OAuthState } = require('./lib/oauthState');
const { SharedCacheAdapter } = require('./lib/sharedCache');
const { pagesStandIn } = require('./standins/pages');
const { mailboxStandIn } = require('./standins/mailbox');
const { registerCloud } = require('./cloud');
const { hideInternalReplies } = require('./lib/internalReplies');
const { matchListRoute } = require('./lib/matchListRoute');
const { boardRoute } = require('./lib/boardRoute');
const { hotRoutes } = require('./lib/hotRoutes');
const { scoreRoute } = require('./lib/scoreRoute');
const { installationReply } = require('./lib/installationReply');
const { plainPicture } = require('./cloud/users');
const { rebuildTally } = require('./cloud/rankings');

function log(level, msg) {
  process.stdout.write(`${new Date().toISOString()} ${level} ${msg}\n`);
}

// Parse's schema, our indexes, tables and functions are set up at every start, one process at a
// time: server processes starting side by side would otherwise change the same catalog rows.
async function oneAtATime(db, fn) {
  const client = await db.connect();
  try {
    await client.query('SELECT pg_advisory_lock(72541801)');
    return await fn(client);
  } finally {
    await client.query('SELECT pg_advisory_unlock(72541801)').catch(() => {});
    client.release();
  }
}

// How long a stop waits for open requests; scripts/backend waits a little longer.
const DRAIN_MS = 10000;

async function main() {
  const settings = loadSettings();
  const worldDir = path.resolve(process.env.WICKORA_WORLD_DIR || path.join(__dirname, '..', '.local', 'world'));
  const pgPassword = fs.readFileSync(path.join(worldDir, 'pg-password'), 'utf8').trim();
  // The files adapter keeps uploads under the working folder.
  process.chdir(worldDir);

  const dbConfig = { host: '127.0.0.1', port: Number(settings.postgresPort), user: 'wickora', password: pgPassword, database: 'wickora' };
  const db = new Pool({ ...dbConfig, max: 20 });
  db.on('error', (e) => log('warn', `database pool: ${e.message}`));
  const relay = new PushRelay(db, { warn: (m) => log('warn', m) });
  const mailDir = path.join(worldDir, 'mail');
  const serverURL = `${settings.origin}/1`;
  // Behind nginx (several processes) each process has a port of its own; the client's
  // address stays serverPort. Cloud Code's own calls go straight to this process.
  const listenPort = Number(process.env.WICKORA_LISTEN_PORT || settings.serverPort);
  const ownURL = `http://${settings.serverHost}:${listenPort}/1`;
  const ctxLog = { warn: (m) => log('warn', m), info: (m) => log('info', m) };
  const ctx = { settings, db, relay, serverURL, Parse: null, log: ctxLog, tx: transactions(db, ctxLog) };

  const cache = new SharedCacheAdapter(db, ctxLog);
  await cache.start();
  const parse = new ParseServer({
    cacheAdapter: cache,
    appId: settings.applicationId,
    masterKey: settings.masterKey,
    restAPIKey: settings.restApiKey,
    serverURL: ownURL,
    publicServerURL: serverURL,
    appName: 'Wickora',
    databaseURI: `postgres://${dbConfig.user}:${encodeURIComponent(pgPassword)}@${dbConfig.host}:${dbConfig.port}/${dbConfig.database}`,
    filesAdapter: new FSFilesAdapter({ filesSubDirectory: '' }),
    fileUpload: { enableForPublic: true, enableForAnonymousUser: true, enableForAuthenticatedUser: true, allowedFileUrlDomains: [settings.serverHost] },
    push: { adapter: new RelayPushAdapter(relay) },
    auth: authOptions(settings, require('parse/node')),
    protectedFields: { _User: { '*': schema.PROTECTED_USER_FIELDS } },
    schema: { definitions: schema.definitions, strict: false, lockSchemas: false, deleteExtraFields: false, recreateModifiedFields: false },
    emailAdapter: fileMailAdapter(mailDir),
    verifyUserEmails: false,
    enforcePrivateUsers: false,
    pages: { encodePageParamHeaders: true },
    readOnlyMasterKeyIps: ['127.0.0.1', '::1'],
    requestComplexity: {
      includeDepth: 10, includeCount: 100, subqueryDepth: 10, queryDepth: 10, graphQLDepth: 20, graphQLFields: 200, batchRequestLimit: 100,
    },
    protectedFieldsOwnerExempt: true,
    protectedFieldsTriggerExempt: true,
    protectedFieldsSaveResponseExempt: true,
    installation: { duplicateDeviceTokenActionEnforceAuth: true },
    allowAggregationForReadOnlyMasterKey: false,
    allowClientClassCreation: false,
    enableAnonymousUsers: false,
    masterKeyIps: ['127.0.0.1', '::1', '::ffff:127.0.0.1'],
    logLevel: process.env.WICKORA_LOG_LEVEL || 'warn',
    silent: !process.env.WICKORA_LOG_LEVEL,
    // Success logs serialise every function's answer and trigger's object once more, even when
    // nothing is written: made only when asked for.
    ...(process.env.WICKORA_LOG_LEVEL ? {} : { logLevels: { cloudFunctionSuccess: 'silent', triggerAfter: 'silent', triggerBeforeSuccess: 'silent' } }),
    cloud: (Parse) => { ctx.Parse = Parse; registerCloud(ctx); },
  });
  const oauthState = new OAuthState(db);
  await oneAtATime(db, async (client) => {
    await parse.start();
    for (const sql of [...schema.SQL, ...matchSql.SQL]) await client.query(sql);
    await oauthState.start();
    await relay.start();
    await rebuildTally(db);
  });

  const app = express();
  app.disable('x-powered-by');
  // Open requests are counted so a stop can let them finish; while stopping, every answer
  // closes its connection, so clients open their next one to the new server.
  const open = new Set();
  let stopping = false;
  const closeAfterAnswer = (res) => { if (!res.headersSent) res.setHeader('Connection', 'close'); };
  app.use((req, res, next) => {
    open.add(res);
    res.once('close', () => open.delete(res));
    if (stopping) closeAfterAnswer(res);
    next();
  });
  app.set('trust proxy', false);
  // The hottest reads before every other route; what they give way on goes on to Parse below.
  const boards = boardRoute(ctx, { appId: settings.applicationId, dbConfig });
  app.use('/1', hotRoutes(ctx.log, [matchListRoute(ctx, { appId: settings.applicationId, userIdOnly: true }), scoreRoute(ctx, { appId: settings.applicationId }), boards]));
  app.use('/push-relay', relay.router());
  app.use('/facebook', facebookStandIn(settings));
  app.use('/twitter', twitterStandIn(settings, oauthState));
  app.use('/mailbox', mailboxStandIn(mailDir));
  app.use(pagesStandIn(settings));
  // Healthy only once seeded, so "scripts/backend up" returns with a usable world.
  let ready = false;
  app.get('/1/health', (req, res) => res.status(ready ? 200 : 503).json({ status: ready ? 'ok' : 'initialized' }));
  app.use('/1', queryGuard(settings.masterKey));
  // Picture records arrive tagged {__type: "Object"}, which Parse's schema check refuses on
  // the log-in path (no trigger runs there); they are stored as plain records.
  app.use('/1/users', express.json({ limit: '1mb' }), (req, res, next) => {
    if (req.body && typeof req.body === 'object' && req.body.image) req.body.image = plainPicture(req.body.image);
    // The app's Twitter secret is never kept in a user record: the adapter signs with our own.
    const twitter = req.body && req.body.authData && req.body.authData.twitter;
    if (twitter && typeof twitter === 'object') delete twitter.consumer_secret;
    next();
  });
  app.use('/1', hideInternalReplies(ctx.log), installationReply(db, ctx.log), parse.app);

  const server = http.createServer(app);
  server.keepAliveTimeout = 65000;
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(listenPort, settings.serverHost, resolve);
  });
  await seedIfEmpty(ctx, path.join(__dirname, 'seed'));
  const stopSweep = sweepQueuedTotals(ctx);
  ready = true;
  log('info', `listening on ${settings.origin} (Parse Server at /1)`);

  // Stop or restart: no new connections; open requests get their answers (within DRAIN_MS),
  // long polls are answered at once; then the process goes.
  const stop = async () => {
    if (stopping) return;
    stopping = true;
    log('info', `stopping: ${open.size} open requests`);
    open.forEach(closeAfterAnswer);
    relay.close();
    stopSweep();
    cache.stop();
    server.close();
    server.closeIdleConnections();
    const deadline = Date.now() + DRAIN_MS;
    while (open.size > 0 && Date.now() < deadline) {
      await new Promise((resolve) => { setTimeout(resolve, 20); });
      server.closeIdleConnections();
    }
    if (open.size > 0) log('warn', `stopping: ${open.size} requests still open after ${DRAIN_MS} ms, cut`);
    server.closeAllConnections();
    await parse.handleShutdown().catch(() => {});
    await boards.close().catch(() => {});
    await db.end().catch(() => {});
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((e) => {
  log('error', `start-up failed: ${e.stack || e.message}`);
  process.exit(1);
});
