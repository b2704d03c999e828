// The libcurl transport against a local server: what goes out, what comes back, and that a
// download only ever leaves a whole, successful file.
#include <gtest/gtest.h>

#include "temp_app_dirs.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "net/Http.h"
#include "support/LocalHttpServer.h"

using namespace tessel;
using testsupport::LocalHttpServer;
using testsupport::patternBytes;

namespace {

// Runs the transport from makeCurlTransport against a LocalHttpServer and checks the events, the
// requests the server recorded and the files left on disk. A test fills an HttpRequest, start()
// gives it the next id and hands it over with the temporary directories, and runToEnd() polls and
// waits until that id has ended. Tests with several requests in flight poll by themselves, because
// runToEnd() drops events of other ids. TearDown lets go of the transport while the server and the
// directories still exist.
class CurlTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport_ = makeCurlTransport();
    }
    void TearDown() override { transport_.reset(); }

    RequestId start(HttpRequest req) {
        transport_->start(++lastId_, req, dirs_);
        return lastId_;
    }

    // Polls until the request ends; every event of that request is kept in order.
    std::vector<HttpEvent> runToEnd(RequestId id) {
        std::vector<HttpEvent> mine;
        // A bound in real time, so a transport that never ends a request fails the test instead of
        // hanging it.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            std::vector<HttpEvent> out;
            transport_->poll(out);
            for (auto& e : out) {
                // Events of other requests are thrown away here, so two calls in a row cannot
                // collect two overlapping requests.
                if (e.requestId == id) mine.push_back(e);
            }
            // Ended has to be the last event of its batch: one more event for this id behind it
            // would keep the loop going until the deadline.
            if (!mine.empty() && mine.back().phase == HttpEvent::Phase::Ended) return mine;
            transport_->wait(50);
        }
        ADD_FAILURE() << "request " << id << " never ended";
        return mine;
    }

    // Needs at least one event, since back() on an empty vector is undefined.
    static HttpEvent ended(const std::vector<HttpEvent>& events) { return events.back(); }

    std::vector<std::string> filesIn(const std::filesystem::path& dir) {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }

    LocalHttpServer server_;
    tessel::testing::TempAppDirs temp_{"curl-test"};
    // References into temp_, which therefore has to be declared before them.
    std::filesystem::path& root_ = temp_.root;
    Directories& dirs_ = temp_.dirs;
    std::unique_ptr<Transport> transport_;
    RequestId lastId_ = 0;
};

int refusedPort() {
    // Bind a port, then close it: nothing listens there any more.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname then tells which
    // it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The port is stored in network byte order and the URL needs it in host order.
    return ntohs(addr.sin_port);
}

}  // namespace

// /echo answers with the method, a space, the path, a newline and the body, so comparing one
// string checks the whole request line. The query has to come back still percent-encoded: %7B must
// not turn into a brace on the way.
TEST_F(CurlTransportTest, MethodsBodiesQueriesAndHeadersReachTheServer) {
    struct Case {
        std::string method, path, body, expectedBody;
    };
    const std::vector<Case> cases = {
        {"GET", "/echo?where=%7B%22a%22%3A1%7D&limit=10", "", ""},
        {"POST", "/echo/functions/x", R"({"k":"v & w"})", R"({"k":"v & w"})"},
        {"PUT", "/echo/users/u1", R"({"name":"N"})", R"({"name":"N"})"},
        {"DELETE", "/echo/classes/C/1", "{}", "{}"},
    };
    for (auto& c : cases) {
        HttpRequest req;
        req.method = c.method;
        req.url = server_.url(c.path);
        req.body = c.body;
        req.headers = {{"X-Parse-Application-Id", "app"}, {"Content-Type", "application/json"}};
        auto events = runToEnd(start(req));
        auto e = ended(events);
        EXPECT_EQ(events.front().phase, HttpEvent::Phase::Began) << c.method;
        EXPECT_FALSE(e.isError) << c.method << ": " << e.errorMessage;
        EXPECT_EQ(e.status, 200);
        EXPECT_EQ(e.body, c.method + " " + c.path + "\n" + c.expectedBody);
        EXPECT_EQ(e.responseHeaders.at("x-reply"), "Yes");  // names come lower-cased
        // The cases run one after the other, so the last request recorded is the one that just
        // ended.
        auto seen = server_.seen().back();
        EXPECT_EQ(seen.headers["x-parse-application-id"], "app");
        EXPECT_EQ(seen.headers["content-type"], "application/json");
    }
}

// isError tells of a failed transfer, not of a refusal by the server: a 404 arrives with its
// status and body like a 200.
TEST_F(CurlTransportTest, ErrorStatusIsAnAnswerNotAnError) {
    HttpRequest req;
    req.url = server_.url("/status/404");
    auto e = ended(runToEnd(start(req)));
    EXPECT_FALSE(e.isError);
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(e.body, "status 404");
}

// No method is set, and the echo shows that GET is what goes out by default, also to the address
// redirected to.
TEST_F(CurlTransportTest, RedirectsAreFollowed) {
    HttpRequest req;
    req.url = server_.url("/redirect");
    auto e = ended(runToEnd(start(req)));
    EXPECT_EQ(e.status, 200);
    EXPECT_EQ(e.body, "GET /echo/redirected\n");
}

TEST_F(CurlTransportTest, UploadSendsTheFileWithProgressAndNoInventedContentType) {
    // 3145745 bytes: large enough to be sent in several pieces, with 17 odd bytes so that the end
    // does not fall on a round block size.
    const std::string content = patternBytes(3 * 1024 * 1024 + 17);
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the request reads it.
    std::ofstream(dirs_.documents / "userPicture.png", std::ios::binary) << content;
    HttpRequest req;
    req.method = "POST";
    req.url = server_.url("/echo/files/userPicture.png");
    req.uploadFile = {{"userPicture.png", BaseDir::Documents}};
    req.progress = true;
    auto events = runToEnd(start(req));
    auto e = ended(events);
    ASSERT_FALSE(e.isError) << e.errorMessage;
    EXPECT_EQ(e.status, 200);
    auto seen = server_.seen().back();
    EXPECT_EQ(seen.body, content);
    // The request named no content type, so a default added by the library would show up here.
    EXPECT_EQ(seen.headers.count("content-type"), 0u);

    std::uint64_t lastSent = 0;
    bool sawAll = false;
    for (auto& ev : events) {
        if (ev.phase != HttpEvent::Phase::Progress) continue;
        EXPECT_GE(ev.bytesTransferred, lastSent);  // never goes backwards
        lastSent = ev.bytesTransferred;
        // Both numbers must equal the file size in the same event; an estimate alone does not show
        // that the last byte was counted.
        if (ev.bytesEstimated == content.size() && ev.bytesTransferred == content.size()) sawAll = true;
    }
    EXPECT_TRUE(sawAll) << "no progress event reported the whole file sent";
}

// The server has recorded nothing, so the missing file is noticed before a request goes out.
TEST_F(CurlTransportTest, UploadOfAMissingFileEndsWithAnError) {
    HttpRequest req;
    req.method = "POST";
    req.url = server_.url("/echo");
    req.uploadFile = {{"absent.png", BaseDir::Temporary}};
    auto e = ended(runToEnd(start(req)));
    EXPECT_TRUE(e.isError);
    EXPECT_EQ(server_.seen().size(), 0u);
}

// The cases share one target file and their order matters: the two failures must leave "old
// picture" as it was, and then the success replaces it with 250000 new bytes.
TEST_F(CurlTransportTest, DownloadWritesTheFileOnlyForASuccessfulCompleteAnswer) {
    std::ofstream(dirs_.documents / "photo") << "old picture";
    struct Case {
        std::string path;
        bool saved;
        bool isError;
    };
    const std::vector<Case> cases = {
        {"/status/404", false, false},  // an error page never becomes the picture
        {"/cut", false, true},          // half a transfer never becomes the picture
        {"/bytes/250000", true, false},
    };
    for (auto& c : cases) {
        HttpRequest req;
        req.url = server_.url(c.path);
        req.downloadTo = {{"photo", BaseDir::Documents}};
        auto e = ended(runToEnd(start(req)));
        EXPECT_EQ(e.isError, c.isError) << c.path << ": " << e.errorMessage;
        EXPECT_EQ(e.savedFile.has_value(), c.saved) << c.path;
        std::ifstream in(dirs_.documents / "photo", std::ios::binary);
        // The extra parentheses keep this from being parsed as the declaration of a function.
        std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(onDisk, c.saved ? patternBytes(250000) : "old picture") << c.path;
        // The listing must hold the target alone, so a partial file left beside it fails the test
        // too.
        EXPECT_EQ(filesIn(dirs_.documents), std::vector<std::string>{"photo"}) << c.path << ": leftovers";
    }
}

TEST_F(CurlTransportTest, DownloadNamesThatLeaveTheDirectoryAreRefused) {
    HttpRequest req;
    req.url = server_.url("/bytes/10");
    req.downloadTo = {{"../escaped", BaseDir::Documents}};
    auto e = ended(runToEnd(start(req)));
    EXPECT_TRUE(e.isError);
    EXPECT_FALSE(std::filesystem::exists(root_ / "escaped"));
}

// Two ways of getting no answer, a port where nothing listens and a server slower than the 300 ms
// allowed, must look the same to the caller: status -1, isError and some message.
TEST_F(CurlTransportTest, UnreachableHostsEndWithStatusMinusOne) {
    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/x";
    HttpRequest timedOut;
    timedOut.url = server_.url("/slow");
    timedOut.timeoutMs = 300;
    for (auto* req : {&refused, &timedOut}) {
        auto e = ended(runToEnd(start(*req)));
        EXPECT_EQ(e.status, -1) << req->url;
        EXPECT_TRUE(e.isError);
        EXPECT_FALSE(e.errorMessage.empty());
    }
}

TEST_F(CurlTransportTest, OnlyWebSchemesAreFetched) {
    std::ofstream(dirs_.documents / "secret.txt") << "local";
    HttpRequest req;
    req.url = "file://" + (dirs_.documents / "secret.txt").string();
    auto e = ended(runToEnd(start(req)));
    EXPECT_TRUE(e.isError);
    // Checked apart from isError, since a failed request could still carry the file's text in its
    // body.
    EXPECT_EQ(e.body.find("local"), std::string::npos);
}

TEST_F(CurlTransportTest, CancelEndsOnceAndLeavesNoFile) {
    HttpRequest req;
    req.url = server_.url("/slow");
    req.downloadTo = {{"late.bin", BaseDir::Temporary}};
    RequestId id = start(req);
    std::vector<HttpEvent> out;
    // Polled once before the cancel; what this poll returns is dropped, as runToEnd() below looks
    // for the end.
    transport_->poll(out);
    transport_->cancel(id);
    transport_->cancel(id);  // twice is harmless
    // Released after the cancel, so a late answer has its chance to come through and be caught by
    // the loop below.
    server_.release();
    auto events = runToEnd(id);
    auto e = ended(events);
    EXPECT_TRUE(e.cancelled);
    EXPECT_TRUE(e.isError);
    // Nothing more arrives for it, even though the server answers now.
    for (int i = 0; i < 10; ++i) {
        std::vector<HttpEvent> later;
        transport_->wait(20);
        transport_->poll(later);
        for (auto& l : later) EXPECT_NE(l.requestId, id);
    }
    EXPECT_TRUE(filesIn(dirs_.temporary).empty());
}

// A fresh transport holds its first requests until libcurl is open: a cancel reaches them there,
// and the requests behind still go out.
TEST_F(CurlTransportTest, ARequestCancelledWhileWaitingForTheLibraryEndsCancelledOnce) {
    HttpRequest first, second;
    first.url = server_.url("/echo/first");
    second.url = server_.url("/echo/second");
    // Both are started before the first poll, which keeps them waiting together when the cancel
    // comes.
    RequestId a = start(first);
    RequestId b = start(second);
    transport_->cancel(a);
    std::vector<HttpEvent> ends;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool secondEnded = false;
    // Stops at the end of the second request, so the cancelled one must have ended before it or in
    // the same batch.
    while (!secondEnded && std::chrono::steady_clock::now() < giveUp) {
        std::vector<HttpEvent> out;
        transport_->poll(out);
        for (auto& e : out) {
            if (e.phase != HttpEvent::Phase::Ended) continue;
            ends.push_back(e);
            secondEnded = secondEnded || e.requestId == b;
        }
        transport_->wait(50);
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].requestId, a);
    EXPECT_TRUE(ends[0].cancelled);
    EXPECT_EQ(ends[1].requestId, b);
    EXPECT_EQ(ends[1].body, "GET /echo/second\n");
}

TEST_F(CurlTransportTest, ManyRequestsInFlightEachEndWithTheirOwnAnswer) {
    std::map<RequestId, std::string> expected;
    for (int i = 0; i < 8; ++i) {
        HttpRequest req;
        req.url = server_.url("/echo/" + std::to_string(i));
        expected[start(req)] = "GET /echo/" + std::to_string(i) + "\n";
    }
    std::map<RequestId, int> ends;
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The map grows by one for each id that ends, so a second end for the same id does not stop
    // the loop early; it shows as a count of 2 below.
    while (ends.size() < expected.size() && std::chrono::steady_clock::now() < giveUp) {
        std::vector<HttpEvent> out;
        transport_->wait(50);
        transport_->poll(out);
        for (auto& e : out) {
            if (e.phase != HttpEvent::Phase::Ended) continue;
            ++ends[e.requestId];
            EXPECT_EQ(e.body, expected[e.requestId]);
        }
    }
    // An id that never ended reads as 0 here, because operator[] adds it, and fails the
    // comparison.
    for (auto& [id, body] : expected) EXPECT_EQ(ends[id], 1) << body;
}
