#pragma once
// Reading the backend's records (users, matches, pictures, multipliers) the way screens read
// them: with their fallbacks, and scores that may arrive as numeric text.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "utilities/restlink.h"

namespace wickora::records {

// A number, or a text holding one ("40"); nullopt for anything else.
std::optional<double> numberOf(const Json& value);
std::optional<double> numberField(const Json& record, const std::string& key);
// A whole number that fits an int (fractions dropped); nullopt for anything else, so an
// out-of-range value from a reply can neither overflow nor wrap onto a known code.
std::optional<int> intOf(const Json& value);
std::optional<std::string> textField(const Json& record, const std::string& key);

// `name`, else `username`, else "Guest".
std::string displayName(const Json& user);
// `countryName`, else "None".
std::string countryName(const Json& user);
// Kind of picture; absent counts as an uploaded picture (1).
int photoTag(const Json& user);
// The largest multiplier entry `type`, at least 1 (a list of entries, absent or empty: 1).
double multiplierFactor(const Json& entries);
// The user's own factor from their `multiplier` list.
double userMultiplier(const Json& user);

// A match's player record by key ("player1"/"player2"); null when absent.
const Json& player(const Json& match, const std::string& key);
bool hasOpponent(const Json& match);  // false while a random match waits (no player2)
// "player1Score" / "player2Score" as a number.
std::optional<double> score(const Json& match, const std::string& key);
bool isFinished(const Json& match);  // isCurrent is "false"

enum class Result { Win, Loss, Tie };
// gameStatus equal to the opponent key is a loss, not equal to the own key a tie, else a win.
Result result(const Json& match, const std::string& ownKey, const std::string& opponentKey);

Json pointer(const std::string& className, const std::string& objectId);
Json file(const std::string& name, const std::string& url);

// What a log-in or sign-up reply (a user record with sessionToken) gives the session store.
Credentials credentialsFromUser(const Json& user);
// Why a reply that brings a session token is no user record the session store can keep (the
// token or the id not a text of sane length, a field of the wrong type), or nothing when it is.
std::optional<std::string> signInProblem(const Json& user);

// Bounds on what the device keeps from outside records: a 10 MB name would otherwise be
// rewritten with every change of the session store.
inline constexpr std::size_t kMaxIdLength = 256;
inline constexpr std::size_t kMaxTextLength = 256;
inline constexpr std::size_t kMaxUrlLength = 2048;
inline constexpr std::size_t kMaxMultiplierEntries = 64;
// At most maxBytes of text, never cutting a UTF-8 character in two.
std::string capped(std::string text, std::size_t maxBytes);
// A picture record reduced to the fields screens read, each capped; nothing when it is no record.
std::optional<Json> cappedPicture(const Json& picture);
// A multiplier list holding at most kMaxMultiplierEntries records; nothing when it is no list.
std::optional<Json> cappedMultipliers(const Json& entries);

}  // namespace wickora::records
