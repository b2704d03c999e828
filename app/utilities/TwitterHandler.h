#pragma once
// The one Twitter sign-in handler. For now it only keeps its keys and return address; the OAuth
// flow comes with the Facebook and Twitter sign-in work. The secret is never logged.
#include <string>

namespace wickora {

struct TwitterKeys {
    std::string consumerKey;
    std::string consumerSecret;
    std::string callbackUrl;
    std::string apiUrl;
};

class TwitterHandler {
public:
    explicit TwitterHandler(TwitterKeys keys) : keys_(std::move(keys)) {}
    const TwitterKeys& keys() const { return keys_; }

private:
    TwitterKeys keys_;
};

}  // namespace wickora
