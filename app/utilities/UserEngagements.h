#pragma once
// The engagement prompts for guests. Placeholder until the prompts are built: it registers an
// empty, untouchable prompt of the asked kind as open, so the callers' choice of kind is kept.
#include <memory>
#include <string>

#include "display/Group.h"

namespace wickora {

class App;

class UserEngagements {
public:
    // Kinds: "after_splash_menu", "after_other_menu", "below_average", "above_average".
    static std::shared_ptr<tessel::Group> create(App& app, const std::string& id);
};

}  // namespace wickora
