#pragma once
// The completion of a request made under the busy indicator: the indicator stops whatever
// happens, and the reply reaches its screen only while that screen is still shown.
#include <utility>

#include "App.h"

namespace wickora {

template <class OnReply>
ParseCallback busyReply(App& app, const tessel::Lifetime& owner, OnReply onReply) {
    return [&app, alive = owner.token(), onReply = std::move(onReply)](const Json& record) {
        app.activityIndicator.stop();
        if (!alive.expired()) onReply(record);
    };
}

}  // namespace wickora
