#pragma once
// The alert wrapper: every native alert of the app goes through it so that only one is on screen.
// A new alert replaces the one shown (its listener hears index 1000) and, after the first alert,
// appears 100 ms later. A listener given an owner hears nothing once that owner has ended.
#include <memory>
#include <string>
#include <vector>

#include "Engine.h"
#include "native/NativeUI.h"

namespace wickora {

class ShowAlertHandler {
public:
    // The index a listener hears when its alert closed without a button.
    static constexpr int kClosedWithoutButton = 1000;
    static constexpr double kReplaceDelayMs = 100;

    explicit ShowAlertHandler(tessel::Engine& engine) : engine_(engine) {}
    ~ShowAlertHandler();
    ShowAlertHandler(const ShowAlertHandler&) = delete;
    ShowAlertHandler& operator=(const ShowAlertHandler&) = delete;

    void showAlert(const std::string& title, const std::string& message,
                   const std::vector<std::string>& buttons, tessel::AlertListener listener = {},
                   const tessel::Lifetime* owner = nullptr);

private:
    struct Request;
    void present(const std::shared_ptr<Request>& request);

    tessel::Engine& engine_;
    bool shownBefore_ = false;
    // The alert asked for last: waiting for its delay or on screen.
    std::shared_ptr<Request> current_;
    tessel::Lifetime life_;
};

}  // namespace wickora
