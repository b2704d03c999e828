#include "utilities/cloudFunctions.h"

namespace wickora::cloud {

const Json& resultOf(const Json& record) {
    static const Json kNone;  // immutable stand-in for an absent result
    if (!record.contains("response")) return kNone;
    const auto& response = record.at("response");
    if (!response.is_object() || !response.contains("result")) return kNone;
    return response.at("result");
}

RequestId getFiveQuestions(RestClient& parse, const std::string& category, ParseCallback cb) {
    return parse.run(kGetFiveQuestions, {{"category", category}}, std::move(cb));
}
RequestId joinRandomNewGame(RestClient& parse, const std::string& categoryName, ParseCallback cb) {
    return parse.run(kJoinRandomNewGame, {{"categoryName", categoryName}}, std::move(cb));
}
RequestId matchOrDelete(RestClient& parse, const std::string& matchId, bool isCancel, ParseCallback cb) {
    return parse.run(kMatchOrDelete, {{"matchId", matchId}, {"isCancel", isCancel}}, std::move(cb));
}
RequestId createChallengeMatch(RestClient& parse, const std::string& categoryName, const std::string& player2Id,
                               ParseCallback cb) {
    return parse.run(kCreateChallengeMatch, {{"categoryName", categoryName}, {"player2Id", player2Id}}, std::move(cb));
}
RequestId joinChallengeMatch(RestClient& parse, const std::string& matchId, ParseCallback cb) {
    return parse.run(kJoinChallengeMatch, {{"matchId", matchId}}, std::move(cb));
}
RequestId getMatch(RestClient& parse, const std::string& matchId, ParseCallback cb) {
    return parse.run(kGetMatch, {{"matchId", matchId}}, std::move(cb));
}
RequestId setMyScore(RestClient& parse, const std::string& matchId, const std::string& matchScore, ParseCallback cb) {
    return parse.run(kSetMyScore, {{"matchId", matchId}, {"matchScore", matchScore}}, std::move(cb));
}
RequestId deleteMatch(RestClient& parse, const std::string& matchId, int tMatches, ParseCallback cb) {
    return parse.run(kDeleteMatch, {{"matchId", matchId}, {"tMatches", tMatches}}, std::move(cb));
}
RequestId getMyMatches(RestClient& parse, ParseCallback cb) {
    return parse.run(kGetMyMatches, {{"numberOfRecords", 10}}, std::move(cb));
}
RequestId getMyFriends(RestClient& parse, ParseCallback cb) {
    return parse.run(kGetMyFriends, {{"numberOfUser", 10}}, std::move(cb));
}
RequestId addFriend(RestClient& parse, const std::string& friendId, ParseCallback cb) {
    return parse.run(kAddFriend, {{"friendId", friendId}}, std::move(cb));
}
RequestId deleteFriend(RestClient& parse, const std::string& friendId, ParseCallback cb) {
    return parse.run(kDeleteFriend, {{"friendId", friendId}}, std::move(cb));
}
RequestId searchUser(RestClient& parse, const std::string& searchQuery, ParseCallback cb) {
    return parse.run(kSearchUser, {{"searchQuery", searchQuery}}, std::move(cb));
}
RequestId signOutUser(RestClient& parse, const std::string& installationId, ParseCallback cb) {
    return parse.run(kSignOutUser, {{"installationId", installationId}}, std::move(cb));
}

RequestId getMyRank(RestClient& parse, const std::string& board, ParseCallback cb) {
    return parse.run(kGetMyRank, {{"board", board}}, std::move(cb));
}

}  // namespace wickora::cloud
