'use strict';
// A device that registers a push token the backend already knows (the app installed again)
// gets Parse's update reply, {updatedAt}, without the installation's id, and could then never
// bind it to a player. The id of that token's record is added: only a holder of the token
// (the relay's credential for that device) can ask for it.
function installationReply(db, log) {
  return (req, res, next) => {
    if (req.method !== 'POST' || req.path !== '/installations') return next();
    const json = res.json.bind(res);
    res.json = (body) => {
      const token = req.body && typeof req.body.deviceToken === 'string' ? req.body.deviceToken : '';
      if (res.statusCode !== 200 || !token || !body || typeof body !== 'object' || body.objectId) return json(body);
      db.query('SELECT "objectId" FROM "_Installation" WHERE "deviceToken" = $1 ORDER BY "updatedAt" DESC LIMIT 1', [token])
        .then((r) => json(r.rows.length ? { ...body, objectId: r.rows[0].objectId } : body))
        .catch((e) => {
          log.warn(`installation id for a known token not read: ${e.message}`);
          json(body);
        });
      return res;
    };
    next();
  };
}

module.exports = { installationReply };
