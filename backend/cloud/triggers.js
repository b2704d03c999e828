'use strict';
// Parse keeps one handler per trigger and class, so a second registration silently replaces
// the first. Several concerns act on one event (a deleted account leaves the player board's
// tally and every friends list): after this call, the "after" handlers of a class all run, in
// the order they were registered.
const CHAINED = ['afterDelete'];

function chainAfterTriggers(ctx) {
  const cloud = ctx.Parse.Cloud;
  for (const kind of CHAINED) {
    const register = cloud[kind].bind(cloud);
    const byClass = new Map();
    cloud[kind] = (parseClass, handler, validator) => {
      const name = typeof parseClass === 'string' ? parseClass : parseClass.className;
      if (!byClass.has(name)) {
        const handlers = [];
        byClass.set(name, handlers);
        // One handler's failure neither stops the others nor goes unreported.
        register(parseClass, async (request) => {
          let failure = null;
          for (const h of handlers) {
            try {
              await h(request);
            } catch (e) {
              failure = failure || e;
            }
          }
          if (failure) throw failure;
        }, validator);
      } else if (validator) {
        throw new Error(`${kind} of ${name}: only the first handler may have a validator`);
      }
      byClass.get(name).push(handler);
    };
  }
}

module.exports = { chainAfterTriggers };
