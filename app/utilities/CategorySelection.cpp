/*
 * Asks through an alert and translates the pressed button into a category id.
 */
#include "utilities/CategorySelection.h"

#include "App.h"
#include "utilities/cloudFunctions.h"

namespace wickora {

std::shared_ptr<tessel::Group> CategorySelection::create(App& app, CategorySelectionOptions options) {
    app.utility.showAlert(
        "Wickora", kQuestion, {kWorldCupLabel, kIplLabel},
        [callback = std::move(options.callback)](const tessel::AlertEvent& event) {
            if (event.action != tessel::AlertEvent::Action::Clicked || !callback) return;
            // Button numbers start at 1 and follow the label order above, so reordering the labels
            // means changing these branches too.
            if (event.index == 1) {
                callback(cloud::kCategoryWorldCup);
            } else if (event.index == 2) {
                callback(cloud::kCategoryIpl);
            }
        });
    return std::make_shared<tessel::Group>();
}

}  // namespace wickora
