// What each backend operation puts on the wire: method, address, headers, body or query, and
// the request type its response record carries.
#include <tuple>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "utilities/restlinkEncoding.h"

namespace wickora::test {
namespace {

// Expected addresses are built from this prefix, so it must equal the backend address the harness
// gives the client.
const std::string kBase = "https://backend.test/1/";

// One operation with the request it must produce. The call is stored as a function because the
// client it runs on is created only inside the test.
struct WireCase {
    const char* what;
    std::function<RequestId(RestClient&)> call;
    const char* method;
    // Held as a string and not as a pointer, since kBase + "..." is a temporary whose characters
    // would be gone once the row is built.
    std::string url;
    Json body;  // null: no JSON body expected (queries)
    Json requestType;  // null: absent
};

class WireTest : public ::testing::TestWithParam<WireCase> {};

// Runs one operation against a transport that accepts everything, then compares the request that
// went out and the label on the record that came back. The rows pass no completion, so the record
// arrives through the dispatcher.
TEST_P(WireTest, SendsTheRequestAndLabelsItsReply) {
    AppHarness h;
    // Needed for more than the header check: updateUser, getMe and deleteUser are refused without
    // a session.
    h.parse().setSessionToken("r:session");
    h.transport().on("", ".*", [](const tessel::HttpRequest&) { return tessel::FakeReply{200, "{}"}; });
    const auto& c = GetParam();
    Json record;
    int calls = 0;
    RequestId id = c.call(h.parse());
    // Fatal, because a refused call sends nothing and there would be no last request to inspect.
    ASSERT_NE(id, kNotSent);
    // The completion is attached through the queue: read the type off the record via dispatcher.
    h.parse().dispatcher.connect([&](const Json& r) {
        record = r;
        ++calls;
    });
    // Replies are delivered only while time advances, which is why connecting the dispatcher after
    // the call still catches the record.
    h.advance();
    const auto& req = h.lastRequest().request;
    EXPECT_EQ(req.method, c.method);
    EXPECT_EQ(req.url, c.url);
    if (!c.body.is_null()) {
        // Both sides are compared as parsed JSON, so key order and spacing in the sent text do not
        // matter. Rows that expect an empty object still require a body that parses.
        EXPECT_EQ(Json::parse(req.body), c.body);
    }
    EXPECT_EQ(header(req, "X-Parse-Application-Id"), std::string(40, 'A'));
    EXPECT_EQ(header(req, "X-Parse-REST-API-Key"), std::string(40, 'K'));
    EXPECT_EQ(header(req, "X-Parse-Session-Token"), "r:session");
    EXPECT_EQ(header(req, "Content-Type"), "application/json");
    // Fatal, because record stays null if nothing arrived, and at() on it would throw.
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(record.at("name"), "parseResponse");
    EXPECT_EQ(record.at("requestId"), id);
    if (c.requestType.is_null()) {
        EXPECT_FALSE(record.contains("requestType"));
    } else {
        EXPECT_EQ(record.at("requestType"), c.requestType);
    }
    EXPECT_TRUE(isSuccess(record));
}

// A small payload whose content does not matter; rows that use it check that the client passes it
// on unchanged.
const Json kData{{"a", 1}};
// Relation operations take plain class and id pairs like these and must send them as kPointers,
// with "__type" set to "Pointer" on each entry.
const Json kObjects = Json::array({{{"className", "_User"}, {"objectId", "u1"}}});
const Json kPointers = Json::array({{{"__type", "Pointer"}, {"className", "_User"}, {"objectId", "u1"}}});

// The request type is not always the first part of the path. getUsers goes to "users" but is
// labelled "classes", as is removeRelation on users, while unlinkObject on users is labelled
// "users"; requestPassword is labelled "users" too. Listeners may depend on these labels, so keep
// them when tidying the client. loginUser with authData is a POST to "users", unlike the login by
// password tested further down, which is a GET with a query.
INSTANTIATE_TEST_SUITE_P(
    EveryOperation, WireTest,
    ::testing::Values(
        WireCase{"run", [](RestClient& p) { return p.run("getMatch", {{"matchId", "m1"}}); }, "POST",
                 kBase + "functions/getMatch", {{"matchId", "m1"}}, "functions"},
        WireCase{"run without params", [](RestClient& p) { return p.run("getMyMatches"); }, "POST",
                 kBase + "functions/getMyMatches", {{"", ""}}, "functions"},
        WireCase{"createUser", [](RestClient& p) { return p.createUser(kData); }, "POST", kBase + "users", kData,
                 "users"},
        WireCase{"loginUser with authData",
                 [](RestClient& p) { return p.loginUser({{"authData", {{"facebook", {{"id", "1"}}}}}}); }, "POST",
                 kBase + "users", {{"authData", {{"facebook", {{"id", "1"}}}}}}, "users"},
        WireCase{"getUser", [](RestClient& p) { return p.getUser("u1"); }, "GET", kBase + "users/u1", Json::object(),
                 "users"},
        // Dot segments would be resolved away by the HTTP library ("users/.." goes out as "/1/").
        WireCase{"getUser of ..", [](RestClient& p) { return p.getUser(".."); }, "GET", kBase + "users/%2E%2E",
                 Json::object(), "users"},
        WireCase{"getObject of .", [](RestClient& p) { return p.getObject(".", "m1"); }, "GET",
                 kBase + "classes/%2E/m1", Json::object(), "classes"},
        WireCase{"getUsers", [](RestClient& p) { return p.getUsers(); }, "GET", kBase + "users?", nullptr, "classes"},
        WireCase{"updateUser", [](RestClient& p) { return p.updateUser("u1", kData); }, "PUT", kBase + "users/u1",
                 kData, "users"},
        WireCase{"getMe", [](RestClient& p) { return p.getMe(); }, "GET", kBase + "users/me", Json::object(), "users"},
        WireCase{"deleteUser", [](RestClient& p) { return p.deleteUser("u1"); }, "DELETE", kBase + "users/u1",
                 Json::object(), "users"},
        WireCase{"requestPassword", [](RestClient& p) { return p.requestPassword("a@b.c"); }, "POST",
                 kBase + "requestPasswordReset", {{"email", "a@b.c"}}, "users"},
        WireCase{"createInstallation", [](RestClient& p) { return p.createInstallation(kData); }, "POST",
                 kBase + "installations", kData, "installations"},
        WireCase{"updateInstallation", [](RestClient& p) { return p.updateInstallation("i1", kData); }, "PUT",
                 kBase + "installations/i1", kData, "installations"},
        WireCase{"getInstallation", [](RestClient& p) { return p.getInstallation("i1"); }, "GET",
                 kBase + "installations/i1", Json::object(), "installations"},
        WireCase{"createCustomInstallation", [](RestClient& p) { return p.createCustomInstallation(kData); }, "POST",
                 kBase + "classes/CustomInstallaion", kData, "classes"},
        WireCase{"getObjects", [](RestClient& p) { return p.getObjects("CountryRank", {{"limit", 10}}); }, "GET",
                 kBase + "classes/CountryRank?limit=10", nullptr, "classes"},
        WireCase{"createObject", [](RestClient& p) { return p.createObject("Match", kData); }, "POST",
                 kBase + "classes/Match", kData, "classes"},
        WireCase{"getObject", [](RestClient& p) { return p.getObject("Match", "m1"); }, "GET",
                 kBase + "classes/Match/m1", Json::object(), "classes"},
        WireCase{"updateObject", [](RestClient& p) { return p.updateObject("Match", "m1", kData); }, "PUT",
                 kBase + "classes/Match/m1", kData, "classes"},
        WireCase{"deleteObject", [](RestClient& p) { return p.deleteObject("Match", "m1"); }, "DELETE",
                 kBase + "classes/Match/m1", Json::object(), "classes"},
        WireCase{"createRelation", [](RestClient& p) { return p.createRelation("Match", "m1", "fans", kObjects); },
                 "PUT", kBase + "classes/Match/m1", {{"fans", {{"__op", "AddRelation"}, {"objects", kPointers}}}},
                 "classes"},
        WireCase{"removeRelation on users",
                 [](RestClient& p) { return p.removeRelation("users", "u1", "fans", kObjects); }, "PUT",
                 kBase + "users/u1", {{"fans", {{"__op", "RemoveRelation"}, {"objects", kPointers}}}}, "classes"},
        WireCase{"linkObject", [](RestClient& p) { return p.linkObject("Match", "m1", "owner", "_User", "u1"); },
                 "PUT", kBase + "classes/Match/m1",
                 {{"owner", {{"className", "_User"}, {"objectId", "u1"}, {"__type", "Pointer"}}}}, "classes"},
        WireCase{"unlinkObject on users", [](RestClient& p) { return p.unlinkObject("users", "u1", "owner"); }, "PUT",
                 kBase + "users/u1", {{"owner", nullptr}}, "users"},
        WireCase{"linkFile", [](RestClient& p) { return p.linkFile("Match", "m1", "pic", "f.png", "http://f/x"); },
                 "PUT", kBase + "classes/Match/m1",
                 {{"pic", {{"name", "f.png"}, {"url", "http://f/x"}, {"__type", "File"}}}}, "classes"},
        WireCase{"unlinkFile", [](RestClient& p) { return p.unlinkFile("Match", "m1", "pic"); }, "PUT",
                 kBase + "classes/Match/m1", {{"pic", nullptr}}, "classes"},
        WireCase{"appOpened", [](RestClient& p) { return p.appOpened(); }, "POST", kBase + "events/AppOpened",
                 {{"at", ""}}, "events"},
        WireCase{"logEvent", [](RestClient& p) { return p.logEvent("Played"); }, "POST", kBase + "events/Played",
                 {{"dimensions", Json::object()}}, "events"},
        WireCase{"createRole", [](RestClient& p) { return p.createRole(kData); }, "POST", kBase + "roles", kData,
                 "roles"},
        WireCase{"getRole", [](RestClient& p) { return p.getRole("r1"); }, "GET", kBase + "roles/r1", Json::object(),
                 "roles"},
        WireCase{"sendPush", [](RestClient& p) { return p.sendPush(kData); }, "POST", kBase + "push", kData,
                 "push"}),
    [](const ::testing::TestParamInfo<WireCase>& param) {
        // Test names may hold only letters, digits and underscores, but the labels contain spaces
        // and dots. "getUser of .." becomes "getUser_of___". Labels must still differ after this
        // step, because duplicate names are rejected.
        std::string n = param.param.what;
        // Taken by reference so the string itself changes. The cast inside matters because
        // isalnum() is undefined for negative char values.
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Without a session the header must be left out altogether, not sent with an empty value. The
// header() helper gives "<absent>" for a header that is missing.
TEST(RestlinkWire, NoSessionHeaderWithoutAToken) {
    AppHarness h;
    h.parse().run("getMyMatches");
    h.advance();
    EXPECT_EQ(header(h.lastRequest().request, "X-Parse-Session-Token"), "<absent>");
}

// The password holds the very characters that structure a query. Left as they are, "&" would end
// the value after "a" and "=" would look like a new assignment; encoded, they become %26 and %3D,
// and the space becomes %20.
TEST(RestlinkWire, LoginQueryCarriesPasswordUnchangedThroughEncoding) {
    AppHarness h;
    h.parse().loginUser({{"username", "ravi"}, {"password", "a&b c=d"}});
    h.advance();
    const auto& req = h.lastRequest().request;
    EXPECT_EQ(req.method, "GET");
    // Keys come in the map's order; every value byte outside letters, digits and "_" is %XX.
    EXPECT_EQ(req.url, kBase + "login?password=a%26b%20c%3Dd&username=ravi");
}

// The filter takes two steps: first it becomes the text {"countryName":"India"}, then each brace,
// quote and colon is escaped, giving %7B, %22, %3A and %7D. In the other order the quotes and
// braces added by JSON would go out raw.
TEST(RestlinkWire, WhereIsJsonEncodedThenPercentEncoded) {
    AppHarness h;
    h.parse().getObjects("CountryRank", {{"where", {{"countryName", "India"}}}, {"limit", 10}});
    h.advance();
    const std::string url = h.lastRequest().request.url;
    // Searched for as a part of the address, so this test does not fix the order of the
    // parameters.
    EXPECT_NE(url.find("where=%7B%22countryName%22%3A%22India%22%7D"), std::string::npos) << url;
    EXPECT_NE(url.find("limit=10"), std::string::npos) << url;
}

// Text is normally passed as it is, so order gives -cumulativeScore without quotes, but the same
// kind of value under "where" gets JSON quotes. The key decides, not the type. The large number is
// 2^64 - 1, which would print as -1 if it went through a signed 64-bit integer.
TEST(RestlinkEncoding, QueryValuesAsText) {
    const std::vector<std::tuple<std::string, Json, std::string>> cases{
        {"limit", 10, "10"},
        {"skip", -5, "-5"},
        {"big", 18446744073709551615ull, "18446744073709551615"},  // never wraps negative
        {"order", "-cumulativeScore", "-cumulativeScore"},
        {"where", "x", "\"x\""},  // where is JSON-encoded whatever it holds
        {"where", Json{{"a", 1}}, "{\"a\":1}"},
    };
    for (const auto& [key, value, text] : cases) EXPECT_EQ(restlink::queryValueText(key, value), text) << key;
}

// Stricter than common URL encoding, which leaves "-", "." and "~" alone. Escaping the dot is what
// lets an id of ".." travel as %2E%2E. The accented letter is two bytes in UTF-8, C3 and A9, and
// each gets its own escape.
TEST(RestlinkEncoding, PercentEncodesEachUtf8ByteButLettersDigitsAndUnderscore) {
    EXPECT_EQ(restlink::percentEncode("aZ9_"), "aZ9_");
    EXPECT_EQ(restlink::percentEncode("a-b.c~"), "a%2Db%2Ec%7E");
    EXPECT_EQ(restlink::percentEncode("é"), "%C3%A9");
}

// A name without a known type gives no value instead of a general fallback type, and the upload
// then leaves the Content-Type header out. "Photo.JPG" shows that capital letters do not matter.
TEST(RestlinkEncoding, MimeTypeByFirstRuleTheLowerCasedNameContains) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Photo.JPG", "image/jpeg"}, {"a.jpeg", "image/jpeg"}, {"clip.m4v", "video/x-m4v"},
        {"a.gif", std::nullopt},     {"note.txt", "text/plain"}, {"x.mov", "video/quicktime"},
        {"userPicture.png", "image/png"}, {"v.mp4", "video/mp4"}};
    for (const auto& [name, type] : cases) EXPECT_EQ(restlink::mimeTypeFor(name), type) << name;
}

// With nested folders every level goes: "a/b2/c.png" leaves "c.png". The result becomes part of
// the upload address, where a remaining slash would change the path.
TEST(RestlinkEncoding, UploadNameDropsEachFolderWithItsName) {
    EXPECT_EQ(restlink::uploadName("userPicture.png"), "userPicture.png");
    EXPECT_EQ(restlink::uploadName("photos/userPicture.png"), "userPicture.png");
    EXPECT_EQ(restlink::uploadName("a/b2/c.png"), "c.png");
}

// Follows one upload from the file on disk to the bytes on the wire, then checks the sequence of
// records: any number of progress records, followed by exactly one response.
TEST(RestlinkWire, UploadSendsTheFileWithItsTypeAndReportsProgressThenOneRecord) {
    AppHarness h;
    // Set so that the missing session header below means something: uploads leave the token out
    // even when the user is signed in, unlike the other operations.
    h.parse().setSessionToken("r:session");
    // Fatal, since the client refuses to upload a file that is not there and the later checks
    // would have no request to read.
    ASSERT_TRUE(tessel::files::write(h.harness.engine().directories(), "userPicture.png", tessel::BaseDir::Documents,
                                     "PNGBYTES"));
    h.transport().on("POST", "/files/", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{201, R"({"name":"abc_userPicture.png","url":"http://files/abc_userPicture.png"})"};
    });
    std::vector<Json> heard;
    h.parse().uploadFile({"userPicture.png", tessel::BaseDir::Documents}, [&](const Json& r) { heard.push_back(r); });
    h.advance();
    const auto& rec = h.lastRequest();
    EXPECT_EQ(rec.request.method, "POST");
    // The address carries the local file name, while the reply names the file as the server stored
    // it. Later links to the file need the name from the reply.
    EXPECT_EQ(rec.request.url, kBase + "files/userPicture.png");
    EXPECT_EQ(header(rec.request, "Content-Type"), "image/png");
    EXPECT_EQ(header(rec.request, "X-Parse-Session-Token"), "<absent>");
    EXPECT_EQ(rec.uploadedBytes, "PNGBYTES");
    // At least one record is needed before back() may be called. The number of progress records is
    // left open.
    ASSERT_GE(heard.size(), 1u);
    const Json& last = heard.back();
    EXPECT_EQ(last.at("name"), "parseResponse");
    EXPECT_EQ(last.at("requestType"), "files");
    EXPECT_EQ(last.at("response").at("name"), "abc_userPicture.png");
    // Visits all records but the last. Writing i + 1 < size() avoids size() - 1, which would wrap
    // to a huge number on an empty list.
    for (std::size_t i = 0; i + 1 < heard.size(); ++i) {
        EXPECT_EQ(heard[i].at("name"), "parseProgress");
        // A progress record must not look finished, or a completion that checks for "response"
        // would act before the upload ends.
        EXPECT_FALSE(heard[i].contains("response"));
    }
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const Json& r) { return r.at("name") == "parseResponse"; }),
              1);
}

// No base directory is passed, yet the file written to Temporary is found, so that is where
// uploadFile looks by default. The header must be missing here and not fall back to the
// "application/json" of the other operations.
TEST(RestlinkWire, UploadOfAnUnknownTypeCarriesNoContentType) {
    AppHarness h;
    ASSERT_TRUE(tessel::files::write(h.harness.engine().directories(), "a.gif", tessel::BaseDir::Temporary, "GIF"));
    h.parse().uploadFile({"a.gif"});
    h.advance();
    EXPECT_EQ(header(h.lastRequest().request, "Content-Type"), "<absent>");
}

}  // namespace
}  // namespace wickora::test
