#include "utilities/records.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace wickora::records {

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

std::optional<int> intOf(const Json& value) {
    auto n = numberOf(value);
    if (!n) return std::nullopt;
    const double whole = std::trunc(*n);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<double> numberField(const Json& record, const std::string& key) {
    if (!record.is_object() || !record.contains(key)) return std::nullopt;
    return numberOf(record.at(key));
}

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

const Json& player(const Json& match, const std::string& key) {
    static const Json kNone;  // immutable: stands for an absent player
    if (!match.is_object() || !match.contains(key)) return kNone;
    return match.at(key);
}

bool hasOpponent(const Json& match) { return player(match, "player2").is_object(); }

std::optional<double> score(const Json& match, const std::string& key) { return numberField(match, key + "Score"); }

bool isFinished(const Json& match) {
    return match.is_object() && match.contains("isCurrent") && match.at("isCurrent") == "false";
}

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

}  // namespace wickora::records
