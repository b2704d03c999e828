'use strict';
// Parse Server push adapter that hands every push for an installation to the push relay.
class RelayPushAdapter {
  constructor(relay) {
    this.relay = relay;
  }

  getValidPushTypes() {
    return ['ios', 'android'];
  }

  async send(body, installations) {
    const data = body.data || {};
    const push = { alert: data.alert, badge: data.badge, sound: data.sound, custom: data.custom };
    return Promise.all(installations.map(async (inst) => {
      const ok = await this.relay.deliver(inst.deviceToken, push);
      return { transmitted: ok, device: { deviceToken: inst.deviceToken, deviceType: inst.deviceType } };
    }));
  }
}

module.exports = { RelayPushAdapter };
