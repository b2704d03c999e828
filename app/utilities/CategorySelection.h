#pragma once
// The category choice: an alert asking which question set to play; the chosen category id goes
// to the callback. Used by the random search, the practice launcher and the challenges.
#include <functional>
#include <memory>
#include <string>

#include "display/Group.h"

namespace wickora {

class App;

struct CategorySelectionOptions {
    std::function<void(const std::string& categoryId)> callback;
};

class CategorySelection {
public:
    static constexpr const char* kQuestion = "In which category you want to play?";
    static constexpr const char* kWorldCupLabel = "ICCWorldCup";
    static constexpr const char* kIplLabel = "IPL";

    // Shows the choice and returns an empty group callers may insert into their view. An alert
    // closed without a button (back key) calls nothing.
    static std::shared_ptr<tessel::Group> create(App& app, CategorySelectionOptions options);
};

}  // namespace wickora
