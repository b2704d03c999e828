#pragma once
// OAuth 1.0a request signing (RFC 5849, HMAC-SHA1) and the three exchanges a web log-in needs:
// a request token, the access token for a verified request token, and signed API requests.
// Every operation ends in one call of its completion, later on the event thread, with an error
// flag (no answer, or a status outside 2xx) and the reply body.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Lifetime.h"
#include "net/Http.h"

namespace tessel {

class Runtime;

using OAuthParams = std::vector<std::pair<std::string, std::string>>;
using OAuthDone = std::function<void(bool isError, const std::string& body)>;

struct OAuthCredentials {
    std::string consumerKey, consumerSecret;
    std::string token, tokenSecret;  // empty before a request token is held
};

// The signature base string: method, the address without its query, and every parameter
// (the query's and the given ones) percent-encoded and sorted.
std::string oauthBaseString(const std::string& method, const std::string& url, const OAuthParams& params);
// Base64 of HMAC-SHA1 over the base string keyed with both secrets; empty when the crypto
// library is missing.
std::string oauthSignature(const std::string& method, const std::string& url, const OAuthParams& params,
                           const std::string& consumerSecret, const std::string& tokenSecret);
// Form-encoded entries ("a=1&b=2") decoded, in their order.
OAuthParams parseFormEncoded(const std::string& text);

class OAuth1Signer {
public:
    OAuth1Signer(Runtime& runtime, Network& network) : runtime_(runtime), network_(network) {}

    void requestToken(const std::string& endpoint, const std::string& consumerKey, const std::string& consumerSecret,
                      const std::string& callbackUrl, OAuthDone done, const Lifetime* owner = nullptr);
    void accessToken(const std::string& endpoint, const std::string& requestToken, const std::string& verifier,
                     const std::string& requestTokenSecret, const std::string& consumerKey,
                     const std::string& consumerSecret, OAuthDone done, const Lifetime* owner = nullptr);
    // The parameters go in the query (GET) or a form body (other methods), in the given order.
    void request(const std::string& endpoint, const OAuthParams& params, const OAuthCredentials& keys,
                 const std::string& method, OAuthDone done, const Lifetime* owner = nullptr);

    // Tests fix the nonce and the time; the default is random bytes and the wall clock (the
    // server compares timestamps with its own clock, so a virtual clock would not do).
    std::function<std::string()> nonce;
    std::function<std::int64_t()> now;

private:
    void send(const std::string& method, const std::string& url, const OAuthParams& params,
              const OAuthCredentials& keys, const OAuthParams& oauthExtra, OAuthDone done, const Lifetime* owner);
    std::string makeNonce() const;
    std::int64_t timestamp() const;

    Runtime& runtime_;
    Network& network_;
};

}  // namespace tessel
