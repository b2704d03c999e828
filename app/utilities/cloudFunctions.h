/*
 * Pairs the name of each server function with one typed wrapper, so that callers need not spell
 * out names or JSON keys. Every wrapper takes the client first, then its arguments, the callback
 * and an optional owner, and returns the id of the request it started. The answer arrives in the
 * callback, where resultOf picks the useful part out of the record.
 */
#pragma once
// The server functions the game rules live in, called by name through parse.run. The result
// is read from the response record's response.result.
#include <string>

#include "utilities/restlink.h"

namespace wickora::cloud {

// These texts are what parse.run receives, so a constant may be renamed freely, but its text has
// to stay equal to the server's name for the function.
inline constexpr const char* kGetFiveQuestions = "getFiveQuestions";
inline constexpr const char* kJoinRandomNewGame = "joinRandomNewGame";
inline constexpr const char* kMatchOrDelete = "matchOrDelete";
inline constexpr const char* kCreateChallengeMatch = "createChallengeMatch";
inline constexpr const char* kJoinChallengeMatch = "joinChallengeMatch";
inline constexpr const char* kGetMatch = "getMatch";
inline constexpr const char* kSetMyScore = "setMyScore";
inline constexpr const char* kDeleteMatch = "deleteMatch";
inline constexpr const char* kGetMyMatches = "getMyMatches";
inline constexpr const char* kGetMyFriends = "getMyFriends";
inline constexpr const char* kAddFriend = "addFriend";
inline constexpr const char* kDeleteFriend = "deleteFriend";
inline constexpr const char* kSearchUser = "searchUser";
inline constexpr const char* kSignOutUser = "signOutUser";
inline constexpr const char* kGetMyRank = "getMyRank";

// The categories: "Questions" (offered as "ICCWorldCup") and "IPL".
inline constexpr const char* kCategoryWorldCup = "Questions";
inline constexpr const char* kCategoryIpl = "IPL";

// response.result of a record, or null.
const Json& resultOf(const Json& record);

// The callback is taken by value and moved on, so a caller may pass a temporary lambda or move its
// own in. This holds for all the wrappers below.
RequestId getFiveQuestions(RestClient& parse, const std::string& category, ParseCallback cb,
                           const tessel::Lifetime* owner = nullptr);
RequestId joinRandomNewGame(RestClient& parse, const std::string& categoryName, ParseCallback cb,
                            const tessel::Lifetime* owner = nullptr);
RequestId matchOrDelete(RestClient& parse, const std::string& matchId, bool isCancel, ParseCallback cb,
                        const tessel::Lifetime* owner = nullptr);
// Both arguments are strings, so swapping the category and the player's id would still compile;
// the category comes first.
RequestId createChallengeMatch(RestClient& parse, const std::string& categoryName, const std::string& player2Id,
                               ParseCallback cb, const tessel::Lifetime* owner = nullptr);
// Only the match id is sent, with no category, unlike createChallengeMatch.
RequestId joinChallengeMatch(RestClient& parse, const std::string& matchId, ParseCallback cb,
                             const tessel::Lifetime* owner = nullptr);
RequestId getMatch(RestClient& parse, const std::string& matchId, ParseCallback cb,
                   const tessel::Lifetime* owner = nullptr);
// matchScore: the decimal text of the total score.
RequestId setMyScore(RestClient& parse, const std::string& matchId, const std::string& matchScore, ParseCallback cb,
                     const tessel::Lifetime* owner = nullptr);
// tMatches has no default and is sent along with the id in each request.
RequestId deleteMatch(RestClient& parse, const std::string& matchId, int tMatches, ParseCallback cb,
                      const tessel::Lifetime* owner = nullptr);
// Takes no count: the definition asks for 10 records, and getMyFriends likewise for 10 users.
RequestId getMyMatches(RestClient& parse, ParseCallback cb, const tessel::Lifetime* owner = nullptr);
RequestId getMyFriends(RestClient& parse, ParseCallback cb, const tessel::Lifetime* owner = nullptr);
RequestId addFriend(RestClient& parse, const std::string& friendId, ParseCallback cb,
                    const tessel::Lifetime* owner = nullptr);
RequestId deleteFriend(RestClient& parse, const std::string& friendId, ParseCallback cb,
                       const tessel::Lifetime* owner = nullptr);
// The query is sent exactly as given; trimming or skipping an empty one is up to the caller.
RequestId searchUser(RestClient& parse, const std::string& searchQuery, ParseCallback cb,
                     const tessel::Lifetime* owner = nullptr);
// installationId: the device's installation, or the empty text.
RequestId signOutUser(RestClient& parse, const std::string& installationId, ParseCallback cb,
                      const tessel::Lifetime* owner = nullptr);
// board: "CountryRank" or "users"; result {rank}: 1 + the number ranked above (null when unranked).
RequestId getMyRank(RestClient& parse, const std::string& board, ParseCallback cb,
                    const tessel::Lifetime* owner = nullptr);

}  // namespace wickora::cloud
