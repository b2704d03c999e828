// How the client handles replies: the record each status and code gives, its own alerts, the
// session token from a reply, delivery exactly once in any order, and refusals.
#include <gtest/gtest.h>

#include "AppHarness.h"

namespace wickora::test {
namespace {

// One row of the table below: the fake server's answer, and what the client must make of it, both
// in the record it delivers and in the alert it opens on its own.
struct ReplyCase {
    const char* what;
    tessel::FakeReply reply;
    Json record;              // expected fields besides name and requestId ("<absent>" checks absence)
    const char* alert;        // the client's alert text, or null for none
};

// GetParam() hands each test one ReplyCase, so a new kind of reply needs only a new row and no new
// test body.
class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// Sends one ordinary function call, lets the fake transport answer it with the row's reply, and
// checks both outlets of the client: the record given to the completion and the alert on the
// platform. The request is the same for every row, so differences in the outcome come from the
// reply alone.
TEST_P(ReplyTest, GivesOneRecordAndTheClientsAlert) {
    AppHarness h;
    const auto& c = GetParam();
    h.transport().on("", ".*", [&](const tessel::HttpRequest&) { return c.reply; });
    std::vector<Json> heard;
    RequestId id = h.parse().run("getMyMatches", {{"numberOfRecords", 10}}, [&](const Json& r) { heard.push_back(r); });
    h.advance(300);
    // Fatal on purpose: the next line reads heard[0], which does not exist if no record came. A
    // size of 2 would mean that one request was answered twice.
    ASSERT_EQ(heard.size(), 1u);
    const Json& r = heard[0];
    EXPECT_EQ(r.at("name"), "parseResponse");
    // The id returned by run() must come back in the record, since that is how a listener tells
    // which request was answered.
    EXPECT_EQ(r.at("requestId"), id);
    // Only the fields a row lists are compared. A record may hold further fields without failing,
    // so a field that must not appear has to be listed with the "<absent>" marker.
    for (const auto& [k, v] : c.record.items()) {
        if (v == "<absent>") {
            EXPECT_FALSE(r.contains(k)) << k << " in " << r.dump();
        } else {
            // value() with a default turns a missing key into a plain mismatch that prints the
            // whole record, where at() would throw and hide what was received.
            EXPECT_EQ(r.value(k, Json("<absent>")), v) << k << " in " << r.dump();
        }
    }
    const auto* alert = h.platform().openAlert();
    if (c.alert) {
        // Fatal, because the next lines read through the pointer.
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title, "Wickora");
        EXPECT_EQ(alert->message, c.alert);
        EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
    } else {
        // The message is streamed only when the expectation fails, and then alert is not null, so
        // reading alert->message here does not touch a null pointer.
        EXPECT_EQ(alert, nullptr) << alert->message;
    }
    // Failures must leave the queue as well, not just successes: an entry that stayed behind after
    // an error would still count as pending.
    EXPECT_TRUE(h.parse().requestQueue().empty());
}

tessel::FakeReply reply(int status, std::string body) { return tessel::FakeReply{status, std::move(body)}; }
// A server that cannot be reached is a flag of its own and not a status, because no HTTP answer
// exists. The "offline" row shows how it differs from an error reply: code -1, the request type
// stays "functions" instead of "ERROR", and no alert opens.
tessel::FakeReply unreachable() {
    tessel::FakeReply r;
    r.unreachable = true;
    return r;
}

// Codes 202, 203 and 125 have alert texts of their own, 101 and offline open none, and the other
// failures show "Error: " plus the error text. The client supplies a code where the reply has no
// usable one: 107 for a body it cannot parse or a status below 200, 1 for an error status without
// a code, 0 for a code that fits no int. In "code_past_int_range", 4294967498 is 2^32 + 202, so
// cutting it to 32 bits would give 202 and wrongly show the username alert.
INSTANTIATE_TEST_SUITE_P(
    ByStatusAndCode, ReplyTest,
    ::testing::Values(
        ReplyCase{"ok", reply(200, R"({"result":[1,2]})"),
                  {{"requestType", "functions"}, {"response", {{"result", {1, 2}}}}, {"code", "<absent>"},
                   {"error", "<absent>"}, {"results", "<absent>"}},
                  nullptr},
        ReplyCase{"results_copied_up", reply(200, R"({"results":[{"a":1}]})"),
                  {{"results", Json::array({{{"a", 1}}})}}, nullptr},
        ReplyCase{"username_taken", reply(400, R"({"code":202,"error":"Account already exists for this username."})"),
                  {{"requestType", "ERROR"}, {"code", 202}, {"error", "Account already exists for this username."},
                   {"response", "<absent>"}},
                  "Provided username is already taken, please try again."},
        ReplyCase{"email_taken", reply(400, R"({"code":203,"error":"Account already exists for this email address."})"),
                  {{"code", 203}},
                  "Your provided email address is already in use. Please sign in with it or use another valid email "
                  "address."},
        ReplyCase{"bad_email", reply(400, R"({"code":125,"error":"Email address format is invalid."})"),
                  {{"code", 125}}, "Please enter valid email."},
        ReplyCase{"function_failed", reply(400, R"({"code":141,"error":"matchId is required"})"),
                  {{"code", 141}, {"error", "matchId is required"}}, "Error: matchId is required"},
        ReplyCase{"expired_session_not_alerted", reply(404, R"({"code":101,"error":"Object not found."})"),
                  {{"requestType", "ERROR"}, {"code", 101}}, nullptr},
        ReplyCase{"offline", unreachable(),
                  {{"requestType", "functions"}, {"code", -1}, {"error", RestClient::kOfflineMessage},
                   {"response", "<absent>"}},
                  nullptr},
        ReplyCase{"not_json", reply(200, "<html>proxy error</html>"),
                  {{"requestType", "ERROR"}, {"code", 107}, {"response", "<absent>"},
                   {"error", "The server's reply (HTTP status 200) is not valid JSON."}},
                  "Error: The server's reply (HTTP status 200) is not valid JSON."},
        ReplyCase{"error_status_without_code", reply(502, R"({"message":"bad gateway"})"),
                  {{"requestType", "ERROR"}, {"code", 1}, {"error", "The server failed with HTTP status 502."}},
                  "Error: The server failed with HTTP status 502."},
        ReplyCase{"status_below_200", reply(101, "{}"),
                  {{"requestType", "ERROR"}, {"code", 107},
                   {"error", "The server gave no final answer (HTTP status 101)."}},
                  "Error: The server gave no final answer (HTTP status 101)."},
        // Codes from the wire that are no int: never wrapped onto a known code, never a crash.
        ReplyCase{"code_past_int_range", reply(400, R"({"code":4294967498,"error":"odd"})"),
                  {{"requestType", "ERROR"}, {"code", 0}, {"error", "odd"}}, "Error: odd"},
        ReplyCase{"code_huge_float", reply(400, R"({"code":1e300,"error":"odd"})"),
                  {{"requestType", "ERROR"}, {"code", 0}}, "Error: odd"},
        ReplyCase{"code_as_text", reply(400, R"({"code":"202","error":"taken"})"),
                  {{"code", 202}}, "Provided username is already taken, please try again."},
        // 100,000 levels (200 KB): copying such a value would overflow the stack.
        ReplyCase{"nested_too_deep", reply(200, std::string(100000, '[') + std::string(100000, ']')),
                  {{"requestType", "ERROR"}, {"code", 107}, {"response", "<absent>"}},
                  "Error: The server's reply (HTTP status 200) is not valid JSON."}),
    [](const ::testing::TestParamInfo<ReplyCase>& p) { return std::string(p.param.what); });

// No handler is installed, so the transport holds both requests until respondTo() answers them.
// Answering "b" before "a" shows that a reply is matched to its own request and not to the oldest
// one waiting.
TEST(RestlinkReply, RepliesOutOfOrderReachTheirOwnCompletionsOnce) {
    AppHarness h;
    std::vector<std::string> order;
    int first = 0, second = 0;
    h.parse().run("a", nullptr, [&](const Json& r) {
        ++first;
        order.push_back(r.at("response").at("result"));
    });
    h.parse().run("b", nullptr, [&](const Json& r) {
        ++second;
        order.push_back(r.at("response").at("result"));
    });
    h.advance();
    // Both requests must be in flight at once. If the client sent them one after the other, the
    // swapped replies below would prove nothing.
    ASSERT_EQ(h.transport().held().size(), 2u);
    EXPECT_TRUE(h.transport().respondTo("functions/b", {200, R"({"result":"b"})"}));
    h.advance();
    EXPECT_TRUE(h.transport().respondTo("functions/a", {200, R"({"result":"a"})"}));
    h.advance();
    // The completions run in the order of the replies, not in the order of sending. The two
    // counters then rule out a second delivery that the later steps might have caused.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(h.parse().requestQueue().empty());
}

// Follows a new token through three places: the client's own state as seen from inside the
// completion, the platform's credential store, and the header of the next request.
TEST(RestlinkReply, SessionTokenIsStoredBeforeTheCompletionAndCarriedNext) {
    AppHarness h;
    h.transport().on("POST", "/users$", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{201, R"({"objectId":"u1","sessionToken":"r:new"})"};
    });
    std::optional<std::string> seenInCompletion;
    // The token is read inside the completion because code there may send the next request at
    // once, and that request needs the new session. If the completion never ran, the optional
    // would stay empty and the check below would fail.
    h.parse().createUser({{"username", "ravi"}}, [&](const Json&) { seenInCompletion = h.parse().getSessionToken(); });
    h.advance();
    EXPECT_EQ(seenInCompletion, "r:new");
    EXPECT_EQ(h.platform().credentials().get(RestClient::kSessionTokenCredential), "r:new");
    // This request matches no handler and stays unanswered, which is enough, since only its
    // headers are looked at.
    h.parse().run("getMyMatches");
    h.advance();
    EXPECT_EQ(header(h.lastRequest().request, "X-Parse-Session-Token"), "r:new");
}

// A sign-in reply the session store cannot hold fails with an alert and keeps nothing: before,
// the token was kept without a user id and the app silently showed a guest.
TEST(RestlinkReply, ASignInReplyOfTheWrongShapeFailsAndStoresNothing) {
    // Used in the last body, where each field has the right type and only the length of the
    // objectId, 300 characters, makes the reply unacceptable.
    const std::string longId(300, 'u');
    // Each body breaks one thing: a number as objectId, a number as token, a list as username,
    // plain text where image expects something else, an object as multiplier, text as photoTag,
    // and the overlong id. Most of them carry a token that would be usable by itself, so a token
    // may be kept only after the whole reply has been checked.
    for (const std::string& body : {std::string(R"({"objectId":42,"sessionToken":"r:new","username":"ravi"})"),
                                   std::string(R"({"objectId":"u1","sessionToken":7})"),
                                   std::string(R"({"objectId":"u1","sessionToken":"r:new","username":["ravi"]})"),
                                   std::string(R"({"objectId":"u1","sessionToken":"r:new","image":"p.png"})"),
                                   std::string(R"({"objectId":"u1","sessionToken":"r:new","multiplier":{"type":2}})"),
                                   std::string(R"({"objectId":"u1","sessionToken":"r:new","photoTag":"two"})"),
                                   R"({"objectId":")" + longId + R"(","sessionToken":"r:new"})"}) {
        // A new harness for each body, so that a token or an alert left by one case cannot decide
        // the next.
        AppHarness h;
        h.transport().on("", ".*", [&](const tessel::HttpRequest&) { return tessel::FakeReply{200, body}; });
        Json record;
        h.parse().loginUser({{"username", "ravi"}, {"password", "pw"}}, [&](const Json& r) { record = r; });
        h.advance();
        // The HTTP status is 200, so the failure comes from the check of the body and not from the
        // transport.
        EXPECT_FALSE(isSuccess(record)) << body;
        EXPECT_EQ(record.value("code", 0), RestClient::kInvalidReplyCode) << body;
        // Both copies are checked: the token in the client and the one in the credential store. If
        // only the stored one were left, it would outlive the failed sign-in.
        EXPECT_FALSE(h.parse().getSessionToken()) << body;
        EXPECT_FALSE(h.platform().credentials().get(RestClient::kSessionTokenCredential)) << body;
        const auto* alert = h.platform().openAlert();
        ASSERT_NE(alert, nullptr) << body;
        // rfind() with position 0 can match only at the start, so this is a prefix test. The rest
        // of the message depends on which field was wrong.
        EXPECT_EQ(alert->message.rfind("Error: The server's sign-in reply is not valid: ", 0), 0u) << alert->message;
    }
}

// Starts with a session in place and answers with status 400 and another token. A token counts
// only in a successful reply; otherwise a failed call could sign the user out or switch the
// session.
TEST(RestlinkReply, AnErrorReplyWithATokenDoesNotReplaceTheSession) {
    AppHarness h;
    h.parse().setSessionToken("r:kept");
    h.transport().on("", ".*", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{400, R"({"code":141,"error":"x","sessionToken":"r:bad"})"};
    });
    h.parse().run("f");
    h.advance();
    EXPECT_EQ(h.parse().getSessionToken(), "r:kept");
}

// One call that the client must turn down before anything reaches the transport, with the exact
// message it reports.
struct RefusalCase {
    const char* what;
    std::function<RequestId(RestClient&)> call;
    const char* message;
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// A refused call returns kNotSent at once, sends no request and opens no alert. Its one trace is
// the last analytics event, which names the operation and what was missing.
TEST_P(RefusalTest, SendsNothingAndReportsToTheErrorHandler) {
    AppHarness h;
    bool called = false;
    const auto& c = GetParam();
    EXPECT_EQ(c.call(h.parse()), kNotSent);
    // Gives a request that was queued by mistake the chance to go out, so that the empty list
    // below means something.
    h.advance();
    EXPECT_FALSE(called);
    EXPECT_TRUE(h.transport().requests().empty());
    const auto& events = h.platform().analyticsEvents();
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().first, "Crash_Or_Error");
    EXPECT_EQ(events.back().second.at("errorMessage"), c.message);
    EXPECT_EQ(h.platform().openAlert(), nullptr);  // debug switch off: logged, not shown
}

// The first three rows are refused because the harness starts without a session token and none is
// set here. The last row names a file that no step has written, so the refusal depends on a look
// at the disk and not only at the arguments.
INSTANTIATE_TEST_SUITE_P(
    WithoutWhatTheyNeed, RefusalTest,
    ::testing::Values(
        RefusalCase{"updateUser", [](RestClient& p) { return p.updateUser("u1", {{"a", 1}}); },
                    "parse.updateUser: the user must be logged in first"},
        RefusalCase{"getMe", [](RestClient& p) { return p.getMe(); }, "parse.getMe: the user must be logged in first"},
        RefusalCase{"deleteUser", [](RestClient& p) { return p.deleteUser("u1"); },
                    "parse.deleteUser: the user must be logged in first"},
        RefusalCase{"uploadWithoutName", [](RestClient& p) { return p.uploadFile({""}); },
                    "parse.uploadFile: a file name is required (meta.filename)"},
        RefusalCase{"uploadOfMissingFile", [](RestClient& p) { return p.uploadFile({"gone.png"}); },
                    "parse.uploadFile: the file to upload does not exist: gone.png"}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.what); });

// With no completion passed to appOpened(), the dispatcher is the only listener. It receives the
// same kind of record that a completion would.
TEST(RestlinkReply, WithoutCompletionTheRecordGoesToTheDispatcher) {
    AppHarness h;
    h.transport().on("", ".*", [](const tessel::HttpRequest&) { return tessel::FakeReply{200, "{}"}; });
    int heard = 0;
    h.parse().dispatcher.connect([&](const Json& r) {
        EXPECT_EQ(r.at("name"), "parseResponse");
        ++heard;
    });
    h.parse().appOpened();
    h.advance();
    EXPECT_EQ(heard, 1);
}

// The request is cancelled after advance() has handed it to the transport, where it is held
// without a reply. Cancelling must stay silent: the completion does not get a record that reports
// the cancellation either.
TEST(RestlinkReply, CancelledRequestGetsNoCompletion) {
    AppHarness h;
    int calls = 0;
    RequestId id = h.parse().run("slow", nullptr, [&](const Json&) { ++calls; });
    h.advance();
    h.parse().cancelRequest(id);
    h.advance();
    EXPECT_EQ(calls, 0);
}

// An owner's end silences only the delivery. The rest of the reply's work still happens: the
// session token is stored, the client's own alert opens and the request leaves the queue.
TEST(RestlinkReply, AnOperationBoundToAnOwnerThatEndedAnswersNobody) {
    using Send = std::function<RequestId(RestClient&, ParseCallback, const tessel::Lifetime*)>;
    // Both operations get the same signature, so one loop can drive a plain call and an upload.
    const Send run = [](RestClient& p, ParseCallback cb, const tessel::Lifetime* owner) {
        return p.run("getMatch", {{"matchId", "m1"}}, std::move(cb), owner);
    };
    // An upload can deliver progress records before its response, so it has more than one moment
    // at which an ended owner could be called.
    const Send upload = [](RestClient& p, ParseCallback cb, const tessel::Lifetime* owner) {
        return p.uploadFile({"userPicture.png", tessel::BaseDir::Documents}, std::move(cb), owner);
    };
    struct Case {
        const char* what;
        Send send;
        tessel::FakeReply reply;
        bool ownerEnds;
        bool heard;         // the completion got records
        const char* alert;  // the client's own alert, shown whoever asked
    };
    // The second row carries a session token to show that it is kept although nobody hears the
    // reply. The third shows that an error still alerts the user.
    const Case cases[] = {
        {"owner lives", run, {200, R"({"result":1})"}, false, true, nullptr},
        {"owner ended", run, {200, R"({"objectId":"u1","sessionToken":"r:kept"})"}, true, false, nullptr},
        {"owner ended, error reply", run, {400, R"({"code":141,"error":"no match"})"}, true, false, "Error: no match"},
        {"owner ended, upload with progress", upload, {201, R"({"name":"n","url":"u"})"}, true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness h;
        // An upload of a file that does not exist is refused before it is sent, so the file must
        // be there before the upload row runs. The other rows ignore it.
        ASSERT_TRUE(tessel::files::write(h.harness.engine().directories(), "userPicture.png",
                                         tessel::BaseDir::Documents, "PNGBYTES"));
        h.transport().on("", ".*", [&](const tessel::HttpRequest&) { return c.reply; });
        int records = 0, dispatched = 0;
        // Connected to catch a wrong fallback: a record whose completion is gone must not be
        // passed to the dispatcher as if no completion had been given.
        h.parse().dispatcher.connect([&](const Json&) { ++dispatched; });
        auto owner = std::make_unique<tessel::Lifetime>();
        c.send(h.parse(), [&](const Json&) { ++records; }, owner.get());
        // The owner ends after the request was made and before time advances, so the reply arrives
        // when the lifetime is already gone.
        if (c.ownerEnds) owner.reset();
        h.advance(300);
        // Compared as heard or not heard, since the exact number of records may differ between a
        // plain call and an upload.
        EXPECT_EQ(records > 0, c.heard);
        EXPECT_EQ(dispatched, 0);
        EXPECT_TRUE(h.parse().requestQueue().empty());
        const auto* alert = h.platform().openAlert();
        // The marker stands for "no alert" on both sides, so a null pointer is never turned into a
        // string.
        EXPECT_EQ(alert ? alert->message : "<none>", c.alert ? c.alert : "<none>");
        if (c.reply.body.find("r:kept") != std::string::npos) {
            EXPECT_EQ(h.parse().getSessionToken(), "r:kept");
        }
    }
}

// The password appears in the request and again in the reply, and the access token sits two levels
// down inside authData. Hiding therefore has to work in both directions and at depth, while
// harmless fields stay readable.
TEST(RestlinkReply, DebugPrintingHidesSecrets) {
    AppHarness h({}, deviceFacts("iPhone"), /*debug=*/true);
    h.transport().on("", ".*", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{
            200, R"({"objectId":"u1","sessionToken":"r:SECRETTOKEN","password":"hunter2","username":"ravi",)"
                 R"("authData":{"facebook":{"access_token":"FBSECRET","id":"7"}}})"};
    });
    h.parse().loginUser({{"username", "ravi"}, {"password", "hunter2"}});
    h.advance();
    std::string all;
    for (const auto& line : h.platform().logLines()) all += line + "\n";
    EXPECT_NE(all.find("username: ravi"), std::string::npos) << all;
    EXPECT_NE(all.find("   id: 7"), std::string::npos) << all;  // nested maps indent three more
    // The token is searched for without its "r:" prefix, so a log line that cut off only the
    // prefix would still be caught.
    for (const char* secret : {"SECRETTOKEN", "hunter2", "FBSECRET"}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " leaked into:\n" << all;
    }
}

// Requests are printed too, and a body that is not JSON cannot be searched for secrets.
TEST(RestlinkReply, DebugPrintingShowsRequestsAndHidesWhatItCannotRead) {
    AppHarness h({}, deviceFacts("iPhone"), /*debug=*/true);
    h.transport().on("", ".*", [](const tessel::HttpRequest&) {
        return tessel::FakeReply{502, "<html>sessionToken=r:SECRETTOKEN</html>"};
    });
    // Puts a token into the request headers, the third place besides address and body from which a
    // secret could reach the log.
    h.parse().setSessionToken("r:HEADERSECRET");
    // This password travels in the login address, where its space and "&" are percent-encoded.
    // Searching for "hunter" below finds it in raw and in encoded form, and also finds the
    // password in the JSON body of the next call.
    h.parse().loginUser({{"username", "ravi"}, {"password", "hunter 2&x"}});
    h.parse().run("setMyScore", {{"matchId", "m1"}, {"password", "hunter3"}});
    h.advance();
    std::string all;
    for (const auto& line : h.platform().logLines()) all += line + "\n";
    EXPECT_NE(all.find("GET https://backend.test/1/login?"), std::string::npos) << all;
    EXPECT_NE(all.find("username=ravi"), std::string::npos) << all;
    EXPECT_NE(all.find("password=<hidden>"), std::string::npos) << all;
    EXPECT_NE(all.find(R"(POST https://backend.test/1/functions/setMyScore {"matchId":"m1","password":"<hidden>"})"),
              std::string::npos)
        << all;
    // For an unreadable body the log gives a remark in place of the content, so the token inside
    // the HTML never has to be recognised.
    EXPECT_NE(all.find("bytes that are not JSON"), std::string::npos) << all;
    // The run of 40 K's is the API key that goes out as a header with each ordinary request.
    for (const std::string& secret : {std::string("SECRETTOKEN"), std::string("HEADERSECRET"), std::string("hunter"),
                                      std::string(40, 'K')}) {
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " leaked into:\n" << all;
    }
}

}  // namespace
}  // namespace wickora::test
