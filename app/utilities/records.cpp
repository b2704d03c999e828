/*
 * Reads JSON records from outside defensively: a missing or mistyped field becomes nullopt, a
 * fallback or a skipped entry instead of an exception. The field readers are built in layers, with
 * numberOf and textField at the bottom and the screen-level answers such as displayName,
 * multiplierFactor and result on top. A second group prepares data for the session store:
 * signInProblem judges a reply, credentialsFromUser extracts its fields, and the capped functions
 * limit size. Nothing here keeps state between calls, so the functions can be called in any order.
 */
#include "utilities/records.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace wickora::records {

// A text counts only if from_chars consumes all of it: "40" and "4e1" give 40, while "40 pts", "
// 40" and "+40" give nullopt. The parse does not depend on the device's locale.
std::optional<double> numberOf(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        double out = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // "nan" and "inf" parse too, but are no score.
        if (ec == std::errc() && end == s.data() + s.size() && !s.empty() && std::isfinite(out)) return out;
    }
    return std::nullopt;
}

// The range is tested on the truncated double, before the cast, because casting an out-of-range
// double to int is undefined. So 2147483647.9 becomes 2147483647 and 2147483648 gives nullopt.
std::optional<int> intOf(const Json& value) {
    auto n = numberOf(value);
    if (!n) return std::nullopt;
    const double whole = std::trunc(*n);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(whole);
}

// The object test must come first: at() throws on a value that is not an object.
std::optional<double> numberField(const Json& record, const std::string& key) {
    if (!record.is_object() || !record.contains(key)) return std::nullopt;
    return numberOf(record.at(key));
}

// An empty text counts as absent, which lets displayName go on to its next choice.
std::optional<std::string> textField(const Json& record, const std::string& key) {
    if (!record.is_object() || !record.contains(key) || !record.at(key).is_string()) return std::nullopt;
    auto s = record.at(key).get<std::string>();
    if (s.empty()) return std::nullopt;
    return s;
}

std::string displayName(const Json& user) {
    if (auto n = textField(user, "name")) return *n;
    if (auto u = textField(user, "username")) return *u;
    return "Guest";
}

std::string countryName(const Json& user) { return textField(user, "countryName").value_or("None"); }

int photoTag(const Json& user) {
    if (!user.is_object() || !user.contains("photoTag")) return 1;
    return intOf(user.at("photoTag")).value_or(1);
}

// Entries without a readable type are skipped, and best starts at 1, so types 0.5, "3" and 2 give
// 3 while 0.5 alone gives 1.
double multiplierFactor(const Json& entries) {
    double best = 1;
    if (!entries.is_array()) return best;
    for (const auto& e : entries) {
        if (auto t = numberField(e, "type"); t && *t > best) best = *t;
    }
    return best;
}

double userMultiplier(const Json& user) {
    if (!user.is_object() || !user.contains("multiplier")) return 1;
    return multiplierFactor(user.at("multiplier"));
}

// The result refers into match or to the static null, so it must not be used after match is
// destroyed or changed.
const Json& player(const Json& match, const std::string& key) {
    static const Json kNone;  // immutable: stands for an absent player
    if (!match.is_object() || !match.contains(key)) return kNone;
    return match.at(key);
}

bool hasOpponent(const Json& match) { return player(match, "player2").is_object(); }

std::optional<double> score(const Json& match, const std::string& key) { return numberField(match, key + "Score"); }

// The comparison is with the text "false"; a JSON boolean false does not count as finished.
bool isFinished(const Json& match) {
    return match.is_object() && match.contains("isCurrent") && match.at("isCurrent") == "false";
}

// With own key "player1" and opponent key "player2", status "player2" is a loss, "player1" a win,
// and a missing or different status a tie.
Result result(const Json& match, const std::string& ownKey, const std::string& opponentKey) {
    auto status = textField(match, "gameStatus").value_or("");
    if (status == opponentKey) return Result::Loss;
    if (status != ownKey) return Result::Tie;
    return Result::Win;
}

Json pointer(const std::string& className, const std::string& objectId) {
    return Json{{"__type", "Pointer"}, {"className", className}, {"objectId", objectId}};
}

Json file(const std::string& name, const std::string& url) {
    return Json{{"__type", "File"}, {"name", name}, {"url", url}};
}

// Each field is copied only when it has the expected type, so a malformed one is left absent. No
// sizes are limited here.
Credentials credentialsFromUser(const Json& user) {
    Credentials c;
    c.sessionToken = textField(user, "sessionToken");
    c.userObjId = textField(user, "objectId");
    c.userName = textField(user, "username");
    c.name = textField(user, "name");
    c.email = textField(user, "email");
    c.countryName = textField(user, "countryName");
    if (user.is_object() && user.contains("image") && user.at("image").is_object()) c.userImage = user.at("image");
    if (user.is_object() && user.contains("photoTag")) c.userPhotoTag = intOf(user.at("photoTag"));
    if (user.is_object() && user.contains("multiplier") && user.at("multiplier").is_array()) {
        c.multiplier = user.at("multiplier");
    }
    c.installationId = textField(user, "installationId");
    c.deviceToken = textField(user, "deviceToken");
    return c;
}

// Checks the two required texts first, then the optional fields, and returns the first problem
// found.
std::optional<std::string> signInProblem(const Json& user) {
    if (!user.is_object()) return "the reply is no record";
    for (const char* key : {"sessionToken", "objectId"}) {
        if (!user.contains(key) || !user.at(key).is_string()) return std::string(key) + " is not a text";
        const auto& text = user.at(key).get_ref<const std::string&>();
        if (text.empty() || text.size() > kMaxIdLength) return std::string(key) + " has no sane length";
    }
    // Takes the type test as a pointer to a Json member function. An absent or null field passes,
    // since the store can hold it as absent.
    auto wrong = [&](const char* key, bool (Json::*isRight)() const noexcept) {
        return user.contains(key) && !user.at(key).is_null() && !(user.at(key).*isRight)();
    };
    for (const char* key : {"username", "name", "email", "countryName", "installationId", "deviceToken"}) {
        if (wrong(key, &Json::is_string)) return std::string(key) + " is not a text";
    }
    if (wrong("photoTag", &Json::is_number)) return "photoTag is not a number";
    if (wrong("image", &Json::is_object)) return "image is not a record";
    if (wrong("multiplier", &Json::is_array)) return "multiplier is not a list";
    return std::nullopt;
}

// Reading text[end] is valid because the text is longer than maxBytes at that point. For "aé" (3
// bytes) and a limit of 2, byte 2 is a continuation byte, so end drops to 1 and "a" remains.
std::string capped(std::string text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the character that is cut.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::optional<Json> cappedPicture(const Json& picture) {
    if (!picture.is_object()) return std::nullopt;
    // Starting from an object keeps a picture without usable fields an empty record rather than
    // null.
    Json out = Json::object();
    const std::pair<const char*, std::size_t> fields[] = {
        {"__type", kMaxTextLength}, {"userType", kMaxTextLength}, {"name", kMaxTextLength}, {"url", kMaxUrlLength}};
    for (const auto& [key, limit] : fields) {
        if (auto text = textField(picture, key)) out[key] = capped(*text, limit);
    }
    return out;
}

std::optional<Json> cappedMultipliers(const Json& entries) {
    if (!entries.is_array()) return std::nullopt;
    Json out = Json::array();
    for (const auto& e : entries) {
        if (out.size() == kMaxMultiplierEntries) break;
        // An entry that is no record still becomes an empty one and counts towards the limit;
        // multiplierFactor skips it later because it has no type.
        Json entry = Json::object();
        for (const char* key : {"type", "createTimeInSec"}) {
            if (e.is_object() && e.contains(key) && e.at(key).is_number()) entry[key] = e.at(key);
        }
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace wickora::records
