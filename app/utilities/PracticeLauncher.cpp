/*
 * Chains the category sheet, the question request and the scene change through callbacks that hold
 * only the app, so no launcher object has to stay alive. The activity indicator starts once a
 * category is chosen and stops first thing in onQuestions, so it is gone before an alert or the
 * quiz appears.
 */
#include "utilities/PracticeLauncher.h"

#include "App.h"
#include "utilities/CategorySelection.h"
#include "utilities/cloudFunctions.h"

namespace wickora {

namespace {

// The type check is needed because empty() is false for a JSON number, boolean or string; null, []
// and {} end in the failure alert.
bool hasQuestions(const Json& result) {
    return (result.is_array() || result.is_object()) && !result.empty();
}

void onQuestions(App& app, const Json& record) {
    app.activityIndicator.stop();
    if (!isSuccess(record)) {
        app.utility.showOffLineAndReqTimeOut(record);
        return;
    }
    const Json& result = cloud::resultOf(record);
    if (!hasQuestions(result)) {
        app.utility.showAlert("Wickora", std::string(practice::kFailureMessage), {"OK"});
        return;
    }
    app.engine.scenes().gotoScene("QuestionScreen",
                                  tessel::SceneOptions{.effect = tessel::SceneEffect::Fade,
                                                       .timeMs = 250,
                                                       .params = practice::quizParams(result)});
}

}  // namespace

// The questions sit one level down, at result.matchData, beside the category.
Json practice::quizParams(const Json& questions) {
    return Json{{"result", {{"matchData", questions}, {"matchCategory", "Practice"}}}, {"type", "practice"}};
}

void startPracticeMode(App& app) {
    app.SOUND.play("btnTap");
    app.engine.platform().analytics().logEvent("PRACTICE");
    CategorySelection::create(app, {.callback = [&app](const std::string& category) {
                                        app.activityIndicator.play({.enableText = true, .text = practice::kBusyCaption});
                                        cloud::getFiveQuestions(app.parse, category,
                                                                [&app](const Json& record) { onQuestions(app, record); });
                                    }});
}

}  // namespace wickora
