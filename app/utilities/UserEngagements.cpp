#include "utilities/UserEngagements.h"

#include "App.h"

namespace wickora {

std::shared_ptr<tessel::Group> UserEngagements::create(App& app, const std::string& id) {
    // A real prompt is closed before its screen is left; the placeholder cannot be, so it goes here.
    app.utility.clearTutorial();
    auto prompt = std::make_shared<tessel::Group>();
    prompt->name = "UserEngagements";
    prompt->id = id;
    app.engine.stage().root().insert(prompt);
    app.utility.addToTutorial(prompt);
    return prompt;
}

}  // namespace wickora
