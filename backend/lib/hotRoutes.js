'use strict';
// The hottest routes, found by method and exact path before express walks the app's other
// routes (the stand-ins' and Parse's lists were matched on every request). A request the route
// gives way on goes on through the app as if it had not been looked at, to Parse's router.
const { hideInternalReplies } = require('./internalReplies');
const { forgetLeanAuth } = require('./playerAuth');

// routers: express routers each with `hot`, the [method, path] pairs it answers.
function hotRoutes(log, routers) {
  const byKey = new Map(routers.flatMap((router) => router.hot.map(([method, path]) => [`${method} ${path}`, router])));
  const hide = hideInternalReplies(log);
  return (req, res, next) => {
    const router = byKey.get(`${req.method} ${req.path}`);
    if (!router) return next();
    return hide(req, res, () => router(req, res, (err) => {
      forgetLeanAuth(req);
      next(err);
    }));
  };
}

module.exports = { hotRoutes };
