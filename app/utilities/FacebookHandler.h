#pragma once
// The one Facebook sign-in handler. For now it only keeps its app id; the sign-in flow itself
// comes with the Facebook and Twitter sign-in work.
#include <string>

namespace wickora {

class FacebookHandler {
public:
    explicit FacebookHandler(std::string appId) : appId_(std::move(appId)) {}
    const std::string& appId() const { return appId_; }

private:
    std::string appId_;
};

}  // namespace wickora
