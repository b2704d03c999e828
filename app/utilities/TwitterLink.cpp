/*
 * Runs the three-legged OAuth log-in and keeps its result. authorise fetches a request token and
 * opens the authorisation page, onNavigate watches the page's addresses for the callback, and
 * exchange trades the verifier for the access, which is reported and stored. removeWebView sets
 * notShowWebView, which stops a page that is still on its way, and authorise clears it again.
 * Requests and deferred calls are tied to life_, and outcomes go to the one listener through
 * report.
 */
#include "utilities/TwitterLink.h"

#include "storage/Directories.h"
#include "storage/KeyValueStore.h"

namespace wickora {

namespace {

// Returns the first match. A missing key and an empty value both give "", so callers test the
// result with empty().
std::string entry(const tessel::OAuthParams& entries, const std::string& key) {
    for (const auto& [k, v] : entries)
        if (k == key) return v;
    return "";
}

}  // namespace

TwitterLink::TwitterLink(tessel::Engine& engine, TwitterLinkOptions options, TwitterListener listener)
    : engine_(engine),
      options_(std::move(options)),
      listener_(std::move(listener)),
      signer_(engine.runtime(), engine.network()) {
    // Restores a saved access without a report, so isAuthorised can be true as soon as the object
    // exists.
    loadAccess();
}

TwitterLink::~TwitterLink() {
    if (webView_) webView_->remove();
}

// The paths passed in begin with a slash, so those at the end of the base are cut: "base//" and
// "/oauth" give "base/oauth".
std::string TwitterLink::endpoint(const std::string& path) const {
    std::string base = options_.apiUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}

bool TwitterLink::isCallback(const std::string& address) const {
    const std::string& cb = options_.url;
    // Every string starts with an empty one, so without this test an empty callback address would
    // match each page.
    if (cb.empty() || !address.starts_with(cb)) return false;
    if (address.size() == cb.size()) return true;
    // The character after the prefix decides: the callback followed by "?x" or "/x" matches, while
    // the callback followed by "x" is a different address.
    const char next = address[cb.size()];
    return next == '?' || next == '#' || next == '/';
}

void TwitterLink::report(std::string phase, Json response) {
    if (listener_) listener_(TwitterReport{std::move(phase), std::move(response)});
}

void TwitterLink::authorise() {
    if (isAuthorised()) {
        // Later on the loop like every other report, never inside the caller.
        engine_.runtime().defer([this] { report("authorised"); }, &life_);
        return;
    }
    // Undoes an earlier removeWebView; left set, it would keep the new page from opening.
    notShowWebView = false;
    signer_.requestToken(
        endpoint("/oauth/request_token"), options_.consumerKey, options_.consumerSecret, options_.url,
        [this](bool isError, const std::string& body) {
            if (isError) return;
            const auto entries = tessel::parseFormEncoded(body);
            const std::string token = entry(entries, "oauth_token");
            if (token.empty()) return report("failed");
            // Kept for exchange, which has to sign the access-token request with it.
            requestTokenSecret_ = entry(entries, "oauth_token_secret");
            if (webView_) webView_->remove();
            webView_.reset();
            // The player has left the cover meanwhile: nothing opens.
            if (notShowWebView) return;
            webView_ = engine_.platform().nativeUI().createWebView(options_.centreX, options_.centreY, options_.width,
                                                                   options_.height);
            // Set before load, so that the first address already passes through onNavigate.
            webView_->setListener([this](const tessel::UrlRequestEvent& e) { return onNavigate(e); });
            webView_->load(endpoint("/oauth/authorize?oauth_token=") + tessel::urlEncode(token));
        },
        &life_);
}

// Returning true lets the page load and false stops it. The callback address is read here instead
// of being loaded, and the web view stays until removeWebView is called.
bool TwitterLink::onNavigate(const tessel::UrlRequestEvent& event) {
    if (notShowWebView) {
        removeWebView();
        return false;
    }
    if (!isCallback(event.url)) return true;
    const auto q = event.url.find('?');
    const std::string query = q == std::string::npos ? "" : event.url.substr(q + 1);
    if (!entry(tessel::parseFormEncoded(query), "oauth_token").empty()) {
        exchange(query);
    } else {
        report("failed");  // the player refused
    }
    return false;
}

void TwitterLink::exchange(const std::string& query) {
    // Cuts off a fragment: "oauth_verifier=b#x" must yield "b", or the "#x" would travel along in
    // the verifier.
    const auto entries = tessel::parseFormEncoded(query.substr(0, query.find('#')));
    signer_.accessToken(
        endpoint("/oauth/access_token"), entry(entries, "oauth_token"), entry(entries, "oauth_verifier"),
        requestTokenSecret_, options_.consumerKey, options_.consumerSecret,
        [this](bool isError, const std::string& body) {
            // A failed request becomes an empty reply, so it takes the same path as a reply
            // without a token. The access held so far is replaced only after that test.
            const auto reply = isError ? tessel::OAuthParams{} : tessel::parseFormEncoded(body);
            const std::string token = entry(reply, "oauth_token");
            if (token.empty()) return report("failed");
            accessToken = token;
            accessTokenSecret = entry(reply, "oauth_token_secret");
            userID = entry(reply, "user_id");
            screenName = entry(reply, "screen_name");
            report("authorised");
            saveAccess();
        },
        &life_);
}

void TwitterLink::getLastTweet(const std::string& name, const std::string& count) {
    signer_.request(
        endpoint(std::string("/") + apiVersion + "/statuses/user_timeline.json"), {{"screen_name", name}, {"count", count}},
        tessel::OAuthCredentials{options_.consumerKey, options_.consumerSecret, accessToken, accessTokenSecret}, "GET",
        [this](bool isError, const std::string& body) {
            Json decoded = Json::parse(body, nullptr, false);
            // A body that is not JSON is handed on as null. The phase depends on isError alone, so
            // a listener must check the shape of the response even on "Succeed".
            if (decoded.is_discarded()) decoded = nullptr;
            report(isError ? "failed" : "Succeed", std::move(decoded));
        },
        &life_);
}

void TwitterLink::removeWebView() {
    // Set even when no web view is open, because the request-token reply may still be under way
    // and would open one.
    notShowWebView = true;
    if (webView_) webView_->remove();
    webView_.reset();
}

void TwitterLink::deauthorise() {
    accessToken.clear();
    accessTokenSecret.clear();
    userID.clear();
    screenName.clear();
    removeWebView();
    forgetAccess();
    // Reported last, when isAuthorised is already false and the stored copies have been dealt
    // with.
    report("deauthorised");
}

void TwitterLink::loadAccess() {
    auto& credentials = engine_.platform().credentials();
    std::optional<std::string> kept = credentials.get(kCredentialName);
    const auto& dirs = engine_.directories();
    // The file is read only when the credential storage returns nothing.
    const bool fromFile = !kept;
    if (fromFile) kept = tessel::files::read(dirs, kFallbackFile, tessel::BaseDir::Documents);
    if (!kept) return;
    // Parsing does not throw here; a damaged record just leaves the player logged out.
    const Json access = Json::parse(*kept, nullptr, false);
    if (!access.is_object()) return;
    auto text = [&access](const char* key) { return access.contains(key) && access[key].is_string() ? access[key].get<std::string>() : ""; };
    accessToken = text("accessToken");
    accessTokenSecret = text("accessTokenSecret");
    userID = text("id");
    screenName = text("screenName");
    // The secrets do not stay in a plain file once the protected storage can hold them.
    if (fromFile && isAuthorised() && credentials.set(kCredentialName, access.dump()))
        tessel::files::remove(dirs, kFallbackFile, tessel::BaseDir::Documents);
}

void TwitterLink::saveAccess() {
    // The keys must match those loadAccess reads; the user's id is stored under "id", not
    // "userID".
    const Json access{{"accessToken", accessToken}, {"accessTokenSecret", accessTokenSecret}, {"id", userID},
                      {"screenName", screenName}};
    engine_.platform().credentials().set(kCredentialName, access.dump());
}

void TwitterLink::forgetAccess() {
    engine_.platform().credentials().remove(kCredentialName);
    // The file goes as well, or the next loadAccess would find no credential and restore the old
    // access from it.
    tessel::files::remove(engine_.directories(), kFallbackFile, tessel::BaseDir::Documents);
}

}  // namespace wickora
