#include "utilities/ShowAlertHandler.h"

namespace wickora {

struct ShowAlertHandler::Request {
    std::string title, message;
    std::vector<std::string> buttons;
    tessel::AlertListener listener;
    tessel::OwnerRef owner;       // the listener hears nothing once its owner has ended
    tessel::AlertId shownAs = 0;  // 0 until the platform shows it
    bool closed = false;          // heard its end (or was dropped before showing)
    tessel::TimerHandle delay;

    void tell(const tessel::AlertEvent& e) const {
        if (listener && owner.alive()) listener(e);
    }
};

namespace {

tessel::AlertEvent closedWithoutButton() {
    tessel::AlertEvent e;
    e.action = tessel::AlertEvent::Action::Cancelled;
    e.index = ShowAlertHandler::kClosedWithoutButton;
    return e;
}

}  // namespace

ShowAlertHandler::~ShowAlertHandler() {
    if (current_ && current_->shownAs && !current_->closed) {
        current_->closed = true;
        engine_.platform().nativeUI().cancelAlert(current_->shownAs);
    }
}

void ShowAlertHandler::showAlert(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& buttons, tessel::AlertListener listener,
                                 const tessel::Lifetime* owner) {
    auto request = std::make_shared<Request>();
    request->title = title;
    request->message = message;
    request->buttons = buttons;
    request->listener = std::move(listener);
    request->owner = tessel::OwnerRef(owner);

    double delay = shownBefore_ ? kReplaceDelayMs : 0;
    if (auto previous = current_; previous && !previous->closed) {
        if (previous->shownAs) {
            // The platform reports the cancel to the old listener (as index 1000, see present).
            engine_.platform().nativeUI().cancelAlert(previous->shownAs);
        } else {
            // Asked for but not yet on screen: it never shows, yet its listener still hears of it.
            previous->delay.cancel();
            previous->closed = true;
            engine_.runtime().defer([previous] { previous->tell(closedWithoutButton()); }, &life_);
        }
        delay = kReplaceDelayMs;
    }
    current_ = request;
    std::weak_ptr<Request> weak = request;
    auto show = [this, weak](const tessel::TimerEvent&) {
        if (auto r = weak.lock(); r && !r->closed) present(r);
    };
    if (delay > 0) {
        request->delay = engine_.runtime().after(delay, show, &life_);
    } else {
        engine_.runtime().defer([show] { show(tessel::TimerEvent{}); }, &life_);
    }
}

void ShowAlertHandler::present(const std::shared_ptr<Request>& request) {
    shownBefore_ = true;
    // The platform keeps the listener until the alert closes, and with it the request, so a
    // replaced alert can still tell its own listener.
    request->shownAs = engine_.platform().nativeUI().showAlert(
        request->title, request->message, request->buttons, [r = request](const tessel::AlertEvent& e) {
            r->closed = true;
            r->tell(e.action == tessel::AlertEvent::Action::Cancelled ? closedWithoutButton() : e);
        });
}

}  // namespace wickora
