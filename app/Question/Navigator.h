#pragma once
// The practice navigator: a "next" button, hidden until the question is answered, and a details
// pop-up with the question's explanation, built hidden (no control of the card opens it).
#include <memory>
#include <string>

#include "display/Group.h"
#include "utilities/utilities.h"

namespace wickora {

class App;

struct NavigatorOptions {
    struct Next {
        ButtonCallback onRelease, onPress, onEvent;
    } next;
    struct Info {
        std::string text;
    } info;
};

// Place the group with its origin level with the card's position label.
class Navigator final : public tessel::Group {
public:
    static constexpr double kRightInset = 40;  // the button's centre from the right edge

    Navigator(App& app, NavigatorOptions options);
    void show();
    void hide();
    void showDetails();
    void hideDetails();

    tessel::DisplayObject& nextButton() { return *next_; }
    tessel::Group& details() { return *details_; }

private:
    App& app_;
    std::shared_ptr<HomeMadeButton> nextParts_;
    std::shared_ptr<HomeMadeButton> closeParts_;
    tessel::DisplayObject* next_ = nullptr;
    tessel::Group* details_ = nullptr;
};

}  // namespace wickora
