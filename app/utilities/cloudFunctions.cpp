/*
 * Turns each typed call into one parse.run with a function name and a JSON object of arguments,
 * and returns the request id it gets. The callback is moved on and the owner pointer passed
 * through as it came, so the wrappers keep no state between calls. resultOf serves the other
 * direction, reading the record that comes back.
 */
#include "utilities/cloudFunctions.h"

namespace wickora::cloud {

const Json& resultOf(const Json& record) {
    static const Json kNone;  // immutable stand-in for an absent result
    if (!record.contains("response")) return kNone;
    const auto& response = record.at("response");
    if (!response.is_object() || !response.contains("result")) return kNone;
    return response.at("result");
}

RequestId getFiveQuestions(RestClient& parse, const std::string& category, ParseCallback cb,
                           const tessel::Lifetime* owner) {
    // The key is "category" here but "categoryName" in the two calls that start a match; keep each
    // as it is when renaming parameters.
    return parse.run(kGetFiveQuestions, {{"category", category}}, std::move(cb), owner);
}
RequestId joinRandomNewGame(RestClient& parse, const std::string& categoryName, ParseCallback cb,
                            const tessel::Lifetime* owner) {
    return parse.run(kJoinRandomNewGame, {{"categoryName", categoryName}}, std::move(cb), owner);
}
RequestId matchOrDelete(RestClient& parse, const std::string& matchId, bool isCancel, ParseCallback cb,
                        const tessel::Lifetime* owner) {
    // isCancel goes out as a JSON boolean, not as text.
    return parse.run(kMatchOrDelete, {{"matchId", matchId}, {"isCancel", isCancel}}, std::move(cb), owner);
}
RequestId createChallengeMatch(RestClient& parse, const std::string& categoryName, const std::string& player2Id,
                               ParseCallback cb, const tessel::Lifetime* owner) {
    return parse.run(kCreateChallengeMatch, {{"categoryName", categoryName}, {"player2Id", player2Id}}, std::move(cb),
                     owner);
}
RequestId joinChallengeMatch(RestClient& parse, const std::string& matchId, ParseCallback cb,
                             const tessel::Lifetime* owner) {
    return parse.run(kJoinChallengeMatch, {{"matchId", matchId}}, std::move(cb), owner);
}
RequestId getMatch(RestClient& parse, const std::string& matchId, ParseCallback cb, const tessel::Lifetime* owner) {
    return parse.run(kGetMatch, {{"matchId", matchId}}, std::move(cb), owner);
}
RequestId setMyScore(RestClient& parse, const std::string& matchId, const std::string& matchScore, ParseCallback cb,
                     const tessel::Lifetime* owner) {
    // The score is sent as a JSON string, while deleteMatch sends its tMatches as a number.
    return parse.run(kSetMyScore, {{"matchId", matchId}, {"matchScore", matchScore}}, std::move(cb), owner);
}
RequestId deleteMatch(RestClient& parse, const std::string& matchId, int tMatches, ParseCallback cb,
                      const tessel::Lifetime* owner) {
    return parse.run(kDeleteMatch, {{"matchId", matchId}, {"tMatches", tMatches}}, std::move(cb), owner);
}
RequestId getMyMatches(RestClient& parse, ParseCallback cb, const tessel::Lifetime* owner) {
    // The request always asks for 10 records; the caller has no parameter to change that.
    return parse.run(kGetMyMatches, {{"numberOfRecords", 10}}, std::move(cb), owner);
}
RequestId getMyFriends(RestClient& parse, ParseCallback cb, const tessel::Lifetime* owner) {
    // Also fixed at 10, but under the key "numberOfUser" instead of "numberOfRecords".
    return parse.run(kGetMyFriends, {{"numberOfUser", 10}}, std::move(cb), owner);
}
RequestId addFriend(RestClient& parse, const std::string& friendId, ParseCallback cb, const tessel::Lifetime* owner) {
    return parse.run(kAddFriend, {{"friendId", friendId}}, std::move(cb), owner);
}
RequestId deleteFriend(RestClient& parse, const std::string& friendId, ParseCallback cb,
                       const tessel::Lifetime* owner) {
    return parse.run(kDeleteFriend, {{"friendId", friendId}}, std::move(cb), owner);
}
RequestId searchUser(RestClient& parse, const std::string& searchQuery, ParseCallback cb,
                     const tessel::Lifetime* owner) {
    return parse.run(kSearchUser, {{"searchQuery", searchQuery}}, std::move(cb), owner);
}
RequestId signOutUser(RestClient& parse, const std::string& installationId, ParseCallback cb,
                      const tessel::Lifetime* owner) {
    // An empty installationId is still sent, so the key is present in every request.
    return parse.run(kSignOutUser, {{"installationId", installationId}}, std::move(cb), owner);
}

RequestId getMyRank(RestClient& parse, const std::string& board, ParseCallback cb, const tessel::Lifetime* owner) {
    return parse.run(kGetMyRank, {{"board", board}}, std::move(cb), owner);
}

}  // namespace wickora::cloud
