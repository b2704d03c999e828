/*
 * Signs HTTP requests with OAuth 1.0a and sends them through the network layer. The public calls
 * differ only in what they hand to send(), which gathers the protocol parameters, puts the
 * caller's own in the query or the body, signs the result and adds the Authorization header. The
 * signature covers the method, the address and the sorted parameters, so what is signed must match
 * what is sent. Without libcrypto no request leaves and the completion gets an error.
 */
#include "net/OAuth1.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "core/Runtime.h"
#include "core/SharedLibrary.h"

namespace tessel {

namespace {

// libcrypto, opened on first use like libcurl, so signing costs no launch time.
struct Crypto {
    // decltype does not evaluate its operand, so the headers supply the function types without
    // linking against libcrypto. Call these pointers only when ok is true.
    decltype(&HMAC) hmac = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_EncodeBlock) encodeBlock = nullptr;
    decltype(&RAND_bytes) randBytes = nullptr;
    bool ok = false;

    static const Crypto& get() {
        static const Crypto c = [] {
            Crypto out;
            // Static, so the library object outlives this lambda along with the pointers taken
            // from it.
            static SharedLibrary lib("libcrypto.so.3");
            lib.bind("HMAC", out.hmac);
            lib.bind("EVP_sha1", out.sha1);
            lib.bind("EVP_EncodeBlock", out.encodeBlock);
            lib.bind("RAND_bytes", out.randBytes);
            out.ok = lib.allBound();
            return out;
        }();
        return c;
    }
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            // A stray percent sign stays as written: "50%" and "%zz" come out unchanged, while
            // "%2F" gave 2 * 16 + 15 = 47, a slash, above.
            out += s[i];
        }
    }
    return out;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The address as signed: lower-case scheme and host, default port dropped, no query or fragment.
std::string baseUrlOf(const std::string& url) {
    // With the scheme HTTP, the rest "Host:80/Path?x=1" comes down to "host/Path". The path keeps
    // its case, a port such as 8080 stays, and an address that stops at the host gets the path
    // "/".
    std::string u = url.substr(0, url.find_first_of("?#"));
    const auto schemeEnd = u.find("://");
    if (schemeEnd == std::string::npos) return u;
    const auto hostEnd = u.find('/', schemeEnd + 3);
    std::string scheme = lower(u.substr(0, schemeEnd));
    std::string host = lower(u.substr(schemeEnd + 3, hostEnd == std::string::npos ? std::string::npos : hostEnd - schemeEnd - 3));
    std::string path = hostEnd == std::string::npos ? "/" : u.substr(hostEnd);
    if ((scheme == "http" && host.ends_with(":80")) || (scheme == "https" && host.ends_with(":443")))
        host = host.substr(0, host.rfind(':'));
    return scheme + "://" + host + path;
}

OAuthParams queryOf(const std::string& url) {
    const auto q = url.find('?');
    if (q == std::string::npos) return {};
    // Decoded here because the base string encodes every name and value itself; an escape left in
    // place would be encoded once too often.
    return parseFormEncoded(url.substr(q + 1, url.find('#') == std::string::npos ? std::string::npos : url.find('#') - q - 1));
}

std::string joinForm(const OAuthParams& params) {
    std::string out;
    for (const auto& [k, v] : params) {
        if (!out.empty()) out += '&';
        out += urlEncode(k) + "=" + urlEncode(v);
    }
    return out;
}

}  // namespace

OAuthParams parseFormEncoded(const std::string& text) {
    OAuthParams out;
    std::size_t start = 0;
    // Entries are split before decoding, so an escaped & or = stays inside its value. "a=1&&b"
    // gives a with "1" and b with an empty value, skipping the empty entry. After the last entry
    // start is one past the size, which ends the loop.
    while (start <= text.size()) {
        auto end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string entry = text.substr(start, end - start);
        if (!entry.empty()) {
            const auto eq = entry.find('=');
            out.emplace_back(formDecode(entry.substr(0, eq)), eq == std::string::npos ? "" : formDecode(entry.substr(eq + 1)));
        }
        start = end + 1;
    }
    return out;
}

std::string oauthBaseString(const std::string& method, const std::string& url, const OAuthParams& params) {
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [k, v] : queryOf(url)) encoded.emplace_back(urlEncode(k), urlEncode(v));
    // The signature cannot cover itself, and the standard keeps realm out of it.
    for (const auto& [k, v] : params)
        if (k != "oauth_signature" && k != "realm") encoded.emplace_back(urlEncode(k), urlEncode(v));
    // Sorted after encoding, by name and then by value, so repeated names get a fixed order: a=2
    // and a=1 are joined as a=1&a=2.
    std::sort(encoded.begin(), encoded.end());
    std::string norm;
    for (const auto& [k, v] : encoded) {
        if (!norm.empty()) norm += '&';
        norm += k + "=" + v;
    }
    std::string m = method;
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The joined list is encoded again as a whole, so its own & and = cannot be taken for the
    // separators of the three parts. A value "x y" is x%20y in the list and x%2520y here.
    return m + "&" + urlEncode(baseUrlOf(url)) + "&" + urlEncode(norm);
}

std::string oauthSignature(const std::string& method, const std::string& url, const OAuthParams& params,
                           const std::string& consumerSecret, const std::string& tokenSecret) {
    const Crypto& c = Crypto::get();
    if (!c.ok) return "";
    // The ampersand stays even when the token secret is empty, as it is when asking for a request
    // token.
    const std::string key = urlEncode(consumerSecret) + "&" + urlEncode(tokenSecret);
    const std::string base = oauthBaseString(method, url, params);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    if (!c.hmac(c.sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(base.data()),
                base.size(), mac, &macLen))
        return "";
    // Base64 makes 4 characters of each 3 bytes, and EVP_EncodeBlock adds a closing zero byte.
    // SHA-1's 20 bytes need 4 * (22 / 3) + 1 = 29 bytes; the call returns 28, and the resize drops
    // the zero.
    std::string out(4 * ((macLen + 2) / 3) + 1, '\0');
    const int n = c.encodeBlock(reinterpret_cast<unsigned char*>(out.data()), mac, static_cast<int>(macLen));
    out.resize(static_cast<std::size_t>(std::max(n, 0)));
    return out;
}

// Sixteen bytes become 32 hex digits. If libcrypto is missing or its generator fails,
// std::random_device fills the bytes instead.
std::string OAuth1Signer::makeNonce() const {
    if (nonce) return nonce();
    unsigned char bytes[16];
    const Crypto& c = Crypto::get();
    if (!c.ok || c.randBytes(bytes, sizeof bytes) != 1) {
        std::random_device rd;
        for (auto& b : bytes) b = static_cast<unsigned char>(rd());
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::int64_t OAuth1Signer::timestamp() const {
    if (now) return now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void OAuth1Signer::send(const std::string& method, const std::string& url, const OAuthParams& params,
                        const OAuthCredentials& keys, const OAuthParams& oauthExtra, OAuthDone done,
                        const Lifetime* owner) {
    // This one list feeds both the signature and the header, so the nonce and the time are drawn
    // once and agree in both.
    OAuthParams oauth{{"oauth_consumer_key", keys.consumerKey},
                      {"oauth_nonce", makeNonce()},
                      {"oauth_signature_method", "HMAC-SHA1"},
                      {"oauth_timestamp", std::to_string(timestamp())},
                      {"oauth_version", "1.0"}};
    if (!keys.token.empty()) oauth.emplace_back("oauth_token", keys.token);
    oauth.insert(oauth.end(), oauthExtra.begin(), oauthExtra.end());

    HttpRequest req;
    req.method = method;
    req.url = url;
    if (!params.empty()) {
        if (method == "GET") {
            req.url += (url.find('?') == std::string::npos ? "?" : "&") + joinForm(params);
        } else {
            req.body = joinForm(params);
            req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        }
    }
    OAuthParams signedParams = oauth;
    // For GET the parameters are already in req.url, where oauthBaseString finds them; adding them
    // here would sign them twice. A form body is not in the address, so its parameters must be
    // added.
    if (method != "GET") signedParams.insert(signedParams.end(), params.begin(), params.end());
    const std::string signature = oauthSignature(method, req.url, signedParams, keys.consumerSecret, keys.tokenSecret);
    if (signature.empty()) {
        // No crypto library: fail as a refused request would, later on the loop.
        runtime_.defer([done] { if (done) done(true, ""); }, owner);
        return;
    }
    // Added only after signing. The header encodes it like the others, since Base64 can contain +,
    // / and =.
    oauth.emplace_back("oauth_signature", signature);
    std::string header = "OAuth ";
    for (std::size_t i = 0; i < oauth.size(); ++i)
        header += (i ? ", " : "") + urlEncode(oauth[i].first) + "=\"" + urlEncode(oauth[i].second) + "\"";
    req.headers.emplace_back("Authorization", header);
    network_.request(
        std::move(req),
        [done](const HttpEvent& e) {
            if (e.phase != HttpEvent::Phase::Ended || !done) return;
            // Only the end of the request gets this far. A 204 counts as success, a 304 as an
            // error.
            done(e.isError || e.status < 200 || e.status >= 300, e.body);
        },
        owner);
}

void OAuth1Signer::requestToken(const std::string& endpoint, const std::string& consumerKey,
                                const std::string& consumerSecret, const std::string& callbackUrl, OAuthDone done,
                                const Lifetime* owner) {
    send("POST", endpoint, {}, OAuthCredentials{consumerKey, consumerSecret, "", ""}, {{"oauth_callback", callbackUrl}},
         std::move(done), owner);
}

void OAuth1Signer::accessToken(const std::string& endpoint, const std::string& requestToken,
                               const std::string& verifier, const std::string& requestTokenSecret,
                               const std::string& consumerKey, const std::string& consumerSecret, OAuthDone done,
                               const Lifetime* owner) {
    // The request token and its secret fill the token fields, so they sign this exchange; the
    // verifier travels in the header as a signed parameter.
    send("POST", endpoint, {}, OAuthCredentials{consumerKey, consumerSecret, requestToken, requestTokenSecret},
         {{"oauth_verifier", verifier}}, std::move(done), owner);
}

void OAuth1Signer::request(const std::string& endpoint, const OAuthParams& params, const OAuthCredentials& keys,
                           const std::string& method, OAuthDone done, const Lifetime* owner) {
    send(method, endpoint, params, keys, {}, std::move(done), owner);
}

}  // namespace tessel
