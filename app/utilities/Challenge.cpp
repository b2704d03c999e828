/*
 * Sends a challenge under the busy indicator and reports the outcome in an alert.
 */
#include "utilities/Challenge.h"

#include "App.h"
#include "utilities/BusyReply.h"
#include "utilities/cloudFunctions.h"

namespace wickora {

void challengePlayer(App& app, const std::string& categoryName, const std::string& playerId,
                     const tessel::Lifetime& owner) {
    app.engine.platform().analytics().logEvent("Create Challenge");
    app.activityIndicator.play({.enableText = true, .text = "Creating challenge"});
    // busyReply stops the indicator on every reply, but drops the rest once the owner is gone.
    cloud::createChallengeMatch(
        app.parse, categoryName, playerId,
        busyReply(app, owner, [&app](const Json& record) {
            if (!isSuccess(record)) {
                app.utility.showOffLineAndReqTimeOut(record);
                return;
            }
            const Json& result = cloud::resultOf(record);
            // The type is checked first because get would throw on a result that is not text; such
            // a result counts as a new challenge.
            const bool reminded = result.is_string() && result.get<std::string>() == "reminderSend";
            app.utility.showAlert("Wickora", reminded ? kChallengeReminded : kChallengeCreated);
        }));
}

}  // namespace wickora
