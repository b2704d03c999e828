const autocannon = require('autocannon');
const { settings, newPlayer, run, database } = require('./test/helpers');
(async () => {
  const db = database();
  const { rows: [u] } = await db.query(`SELECT "player1" FROM "Match" GROUP BY 1 ORDER BY count(*) DESC LIMIT 1`);
  // log in as that player: make a session directly
  const { rows: [s] } = await db.query(`SELECT "sessionToken" FROM "_Session" WHERE "user" = $1 LIMIT 1`, [u.player1]);
  const h = { 'X-Parse-Application-Id': settings.applicationId, 'X-Parse-REST-API-Key': settings.restApiKey, 'X-Parse-Session-Token': s.sessionToken, 'Content-Type': 'application/json' };
  for (const p of ['ping', 'getMyMatches']) {
    const r = await autocannon({ url: `${settings.origin}/1/functions/${p}`, connections: 50, method: 'POST', headers: h, body: '{"numberOfRecords":10}', duration: 5 });
    console.log(p, r.requests.average, r.non2xx);
  }
  process.exit(0);
})();
