// Network over the scripted transport: ids, event order, owners, cancel, and what the virtual
// clock waits for.
#include <gtest/gtest.h>

#include "temp_app_dirs.h"

#include <filesystem>
#include <fstream>

#include "core/Clock.h"
#include "core/Runtime.h"
#include "support/FakeTransport.h"
#include "net/Http.h"

using namespace tessel;
using Phase = HttpEvent::Phase;

namespace {

// A transport that answers by itself: each request ends on its n-th poll, or when told.
class ManualTransport final : public Transport {
public:
    // Polls are counted from the start of each request: with 3, the first two polls raise its
    // count to 1 and 2, and the third ends it.
    int answerOnPoll = 0;  // 0: only answer()
    void start(RequestId id, const HttpRequest&, const Directories&) override { started_[id] = 0; }
    // Does nothing, so a request started here stays until its poll comes or answer() is called.
    void cancel(RequestId) override {}
    // Works in two passes: requests that are due move from started_ to ready_, then each ready one
    // becomes an event. A request that falls due is therefore answered in the same poll, together
    // with those that answer() made ready before.
    void poll(std::vector<HttpEvent>& out) override {
        for (auto it = started_.begin(); it != started_.end();) {
            // With answerOnPoll at 0 the test stops at the first half and the count does not move.
            if (answerOnPoll > 0 && ++it->second >= answerOnPoll) {
                ready_.push_back(it->first);
                // erase() returns the next element, so the iterator is advanced by hand in the
                // other branch alone.
                it = started_.erase(it);
            } else {
                ++it;
            }
        }
        for (RequestId id : ready_) {
            // The phase keeps its default value; the test of virtual time below notes an answer
            // only if that reads as Ended.
            HttpEvent e;
            e.requestId = id;
            e.status = 200;
            out.push_back(e);
        }
        ready_.clear();
    }
    void wait(double) override {}
    void answer(RequestId id) {
        started_.erase(id);
        ready_.push_back(id);
    }

private:
    // The number of polls each waiting request has seen.
    std::map<RequestId, int> started_;
    std::vector<RequestId> ready_;
};

// Sets up a Network that owns a FakeTransport, on a virtual clock. fake_ merely points into
// network_, so a test that puts another Network in its place must not use fake_ afterwards.
// Requests matching a route are answered by it; the others are held until the test responds.
class NetworkTest : public ::testing::Test {
protected:
    NetworkTest() {
        auto fake = std::make_unique<FakeTransport>();
        // Taken before the move, after which the unique_ptr is empty.
        fake_ = fake.get();
        network_ = std::make_unique<Network>(runtime_, dirs_, std::move(fake));
    }
    // The network was built on runtime_ and dirs_, so it goes before them.
    ~NetworkTest() override { network_.reset(); }

    static HttpRequest get(const std::string& url) {
        HttpRequest r;
        r.url = url;
        return r;
    }
    // A listener that records the phases it hears.
    HttpListener recorder(std::vector<HttpEvent>& into) {
        // Keeps a reference, so the vector has to outlive every event of the request.
        return [&into](const HttpEvent& e) { into.push_back(e); };
    }
    // Each comparison adds 0 or 1, which makes the result the number of Ended events.
    static int endsIn(const std::vector<HttpEvent>& events) {
        int n = 0;
        for (auto& e : events) n += e.phase == Phase::Ended;
        return n;
    }

    VirtualClock clock_;
    Runtime runtime_{clock_};
    tessel::testing::TempAppDirs temp_{"network-test"};
    std::filesystem::path& root_ = temp_.root;
    Directories& dirs_ = temp_.dirs;
    FakeTransport* fake_ = nullptr;
    std::unique_ptr<Network> network_;
};

}  // namespace

TEST_F(NetworkTest, RepliesArriveLaterFromTheLoopAndEndExactlyOnce) {
    fake_->on("GET", "/hello$", [](const HttpRequest&) { return FakeReply{200, "hi", {{"X-Kind", "a"}}}; });
    std::vector<HttpEvent> events;
    RequestId a = network_->request(get("http://h/hello"), recorder(events));
    RequestId b = network_->request(get("http://h/hello"), recorder(events));
    EXPECT_NE(a, b);
    EXPECT_TRUE(events.empty()) << "nothing is delivered inside request()";
    EXPECT_TRUE(network_->isInFlight(a));

    // Both requests share one vector, so two ends in total are expected after these steps, one for
    // each id.
    for (int i = 0; i < 3; ++i) runtime_.step();
    ASSERT_EQ(endsIn(events), 2);
    EXPECT_EQ(events.front().phase, Phase::Began);
    const HttpEvent& end = events.back();
    EXPECT_EQ(end.status, 200);
    EXPECT_EQ(end.body, "hi");
    EXPECT_EQ(end.url, "http://h/hello");
    // Set as X-Kind in the reply and found in lower case, as with the curl transport.
    EXPECT_EQ(end.responseHeaders.at("x-kind"), "a");
    EXPECT_FALSE(network_->isInFlight(a));
    // The argument true counts background requests as well, so nothing at all is left.
    EXPECT_EQ(network_->inFlightCount(true), 0u);
}

// No route is set, so both requests are held and the test can answer the second before the first.
TEST_F(NetworkTest, RepliesInTheOppositeOrderReachTheirOwnListeners) {
    std::vector<HttpEvent> first, second;
    RequestId a = network_->request(get("http://h/a"), recorder(first));
    RequestId b = network_->request(get("http://h/b"), recorder(second));
    ASSERT_EQ(fake_->held().size(), 2u);
    fake_->respond(b, {201, "B"});
    network_->poll();
    fake_->respond(a, {200, "A"});
    network_->poll();
    ASSERT_EQ(endsIn(first), 1);
    ASSERT_EQ(endsIn(second), 1);
    EXPECT_EQ(first.back().body, "A");
    EXPECT_EQ(first.back().requestId, a);
    EXPECT_EQ(second.back().status, 201);
}

// Two ways for an owner to end: the first part destroys the Lifetime through its unique_ptr, the
// second calls reset() on a Lifetime that lives on. Either way the listener stays silent and does
// not even hear of a cancel.
TEST_F(NetworkTest, ReplyAfterTheOwnerIsGoneIsDropped) {
    std::vector<HttpEvent> events;
    auto owner = std::make_unique<Lifetime>();
    RequestId id = network_->request(get("http://h/slow"), recorder(events), owner.get());
    network_->poll();
    // Drops what the first poll delivered, so that an empty vector below means nothing came after
    // the owner went.
    events.clear();
    owner.reset();  // the screen that asked is gone
    fake_->respond(id, {200, "late"});
    network_->poll();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(network_->isInFlight(id));

    Lifetime scene;
    network_->request(get("http://h/x"), recorder(events), &scene);
    scene.reset();  // a scene left and re-entered ends what it had bound
    fake_->respondTo("/x", {200, ""});
    network_->poll();
    EXPECT_TRUE(events.empty());
}

TEST_F(NetworkTest, CancelEndsOnceAndLaterAnswersAreIgnored) {
    std::vector<HttpEvent> events;
    RequestId id = network_->request(get("http://h/held"), recorder(events));
    network_->cancel(id);
    network_->cancel(id);
    fake_->respond(id, {200, "too late"});
    for (int i = 0; i < 3; ++i) network_->poll();
    ASSERT_EQ(endsIn(events), 1);
    EXPECT_TRUE(events.back().cancelled);
    EXPECT_TRUE(events.back().isError);
    EXPECT_EQ(events.back().errorMessage, "cancelled");
    EXPECT_FALSE(network_->isInFlight(id));
}

// Going offline ends the request in flight as well as the new one, although a route would answer
// /ok. Both end with status -1 and without the cancelled flag, which tells this from a cancel.
TEST_F(NetworkTest, SwitchedOffEveryRequestEndsUnreachableUntilItIsBack) {
    fake_->on("GET", "/ok$", [](const HttpRequest&) { return FakeReply{200, "fine"}; });
    std::vector<HttpEvent> inFlight, later, back;
    RequestId held = network_->request(get("http://h/held"), recorder(inFlight));
    network_->setReachable(false);
    network_->request(get("http://h/ok"), recorder(later));
    fake_->respond(held, {200, "too late"});
    for (int i = 0; i < 3; ++i) network_->poll();
    for (auto* events : {&inFlight, &later}) {
        ASSERT_EQ(endsIn(*events), 1);
        EXPECT_EQ(events->back().status, -1);
        EXPECT_TRUE(events->back().isError);
        EXPECT_FALSE(events->back().cancelled);
    }
    // The one request recorded is the one sent before the switch; the second ended without
    // reaching the transport.
    EXPECT_EQ(fake_->requests().size(), 1u) << "nothing goes out while the network is off";

    network_->setReachable(true);
    network_->request(get("http://h/ok"), recorder(back));
    for (int i = 0; i < 3; ++i) network_->poll();
    ASSERT_EQ(endsIn(back), 1);
    EXPECT_EQ(back.back().body, "fine");
}

// The route has the answer ready as soon as the request is made, so the cancel comes too late and
// must not replace it. An empty method and the pattern "." match whatever is asked.
TEST_F(NetworkTest, CancelAfterTheAnswerCameDeliversTheAnswer) {
    fake_->on("", ".", [](const HttpRequest&) { return FakeReply{200, "done"}; });
    std::vector<HttpEvent> events;
    RequestId id = network_->request(get("http://h/quick"), recorder(events));
    network_->cancel(id);
    for (int i = 0; i < 3; ++i) network_->poll();
    ASSERT_EQ(endsIn(events), 1);
    EXPECT_EQ(events.back().body, "done");
    EXPECT_FALSE(events.back().cancelled);
}

TEST_F(NetworkTest, ListenersMayStartAndCancelRequestsWhileBeingCalled) {
    std::vector<HttpEvent> chained;
    RequestId other = network_->request(get("http://h/other"), [](const HttpEvent&) {});
    network_->request(get("http://h/first"), [&](const HttpEvent& e) {
        // Without this check the listener would also act on Began and send the second request
        // twice.
        if (e.phase != Phase::Ended) return;
        network_->cancel(other);
        network_->request(get("http://h/second"), recorder(chained));
    });
    fake_->respondTo("/first", {200, ""});
    for (int i = 0; i < 3; ++i) network_->poll();
    EXPECT_FALSE(network_->isInFlight(other));
    // The first was answered and the other cancelled, so what is still held can only be the
    // second.
    ASSERT_EQ(fake_->held().size(), 1u);
    fake_->respondTo("/second", {200, "2"});
    network_->poll();
    ASSERT_EQ(endsIn(chained), 1);
    EXPECT_EQ(chained.back().body, "2");
}

// The exception must not leave step(): it goes to onUnhandledError, and the second request still
// ends in the same step. The listener throws on Ended alone, which is why exactly one error is
// expected.
TEST_F(NetworkTest, ThrowingListenerIsReportedAndOthersStillHear) {
    std::vector<UnhandledError> errors;
    runtime_.onUnhandledError.connect([&](const UnhandledError& e) { errors.push_back(e); });
    fake_->on("", ".", [](const HttpRequest&) { return FakeReply{200, ""}; });
    std::vector<HttpEvent> events;
    network_->request(get("http://h/a"), [](const HttpEvent& e) {
        if (e.phase == Phase::Ended) throw std::runtime_error("boom");
    });
    network_->request(get("http://h/b"), recorder(events));
    runtime_.step();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "boom");
    EXPECT_EQ(endsIn(events), 1);
}

// poll() returns true while a foreground request is outstanding. A long poll in the background may
// stay open for good, so it is left out of that result and of the plain count, and shows only in
// inFlightCount(true).
TEST_F(NetworkTest, PollTellsTheClockToWaitOnlyForForegroundRequests) {
    auto manual = std::make_unique<ManualTransport>();
    ManualTransport& transport = *manual;
    // Destroys the former Network together with its FakeTransport, so fake_ is not used from here
    // on.
    network_ = std::make_unique<Network>(runtime_, dirs_, std::move(manual));
    HttpRequest longPoll = get("http://h/push");
    longPoll.background = true;
    network_->request(longPoll, [](const HttpEvent&) {});
    EXPECT_FALSE(network_->poll());
    EXPECT_EQ(network_->inFlightCount(), 0u);
    EXPECT_EQ(network_->inFlightCount(true), 1u);

    RequestId api = network_->request(get("http://h/api"), [](const HttpEvent&) {});
    EXPECT_TRUE(network_->poll());
    // Only marks the request as ready; the next poll delivers its end and then has nothing left to
    // wait for.
    transport.answer(api);
    EXPECT_FALSE(network_->poll());
}

TEST_F(NetworkTest, HeldFakeRequestsDoNotHoldTheClock) {
    // Only the test can answer them, so waiting real time for them would be wasted.
    network_->request(get("http://h/held"), [](const HttpEvent&) {});
    // The request does count as in flight, so the result of poll() depends on more than that
    // count.
    EXPECT_FALSE(network_->poll());
    EXPECT_EQ(network_->inFlightCount(), 1u);
}

TEST_F(NetworkTest, VirtualTimeDoesNotPassWhileAReplyIsOutstanding) {
    auto manual = std::make_unique<ManualTransport>();
    ManualTransport& transport = *manual;
    transport.answerOnPoll = 3;  // as a real server answers after some real time
    network_ = std::make_unique<Network>(runtime_, dirs_, std::move(manual));
    // Stays at -1 if no answer comes, which the check for at least 0 then catches.
    double answeredAt = -1;
    double start = runtime_.nowMs();
    network_->request(get("http://h/api"), [&](const HttpEvent& e) {
        if (e.phase == Phase::Ended) answeredAt = runtime_.nowMs();
    });
    runtime_.advance(1000);
    ASSERT_GE(answeredAt, 0);
    // Although 1000 ms are advanced, the answer must fall within the first frame, as the clock
    // stands still during the polls it takes. The tiny addition allows for rounding.
    EXPECT_LE(answeredAt - start, Runtime::kFrameMs + 1e-9);
}

TEST(FakeTransport, RoutesByMethodAndAddressAndRecordsEverything) {
    VirtualClock clock;
    Runtime runtime(clock);
    // The process id keeps test runs at the same time apart; what an earlier run left under this
    // name is removed first.
    auto root = std::filesystem::temp_directory_path() / ("fake-transport-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    Directories dirs{root / "res", root / "docs", root / "tmp"};
    // The documents directory is not made here, yet the download below is expected to land in it.
    std::filesystem::create_directories(dirs.temporary);
    std::ofstream(dirs.temporary / "up.png", std::ios::binary) << "PNGDATA";
    auto owned = std::make_unique<FakeTransport>();
    FakeTransport& fake = *owned;
    Network network(runtime, dirs, std::move(owned));

    fake.on("POST", "/files/", [](const HttpRequest&) { return FakeReply{201, R"({"name":"n"})"}; });
    fake.on("", "/picture", [](const HttpRequest&) { return FakeReply{200, "IMG"}; });
    fake.on("", "/missing", [](const HttpRequest&) { return FakeReply{404, "nope"}; });

    std::map<std::string, HttpEvent> ended;
    std::vector<HttpEvent> progress;
    // The key is captured by value because the listener runs after send() has returned; the two
    // containers outlive the network's use of them and are captured by reference.
    auto send = [&](const std::string& key, HttpRequest req) {
        network.request(req, [&, key](const HttpEvent& e) {
            if (e.phase == Phase::Ended) ended[key] = e;
            if (e.phase == Phase::Progress) progress.push_back(e);
        });
    };
    HttpRequest upload;
    upload.method = "POST";
    upload.url = "http://h/1/files/up.png";
    upload.uploadFile = {{"up.png", BaseDir::Temporary}};
    upload.progress = true;
    upload.headers = {{"Content-Type", "image/png"}};
    send("upload", upload);
    // The same address as the upload but with GET: the /files/ route wants POST and the other two
    // patterns do not match, so this one is held.
    HttpRequest wrongMethod = upload;
    wrongMethod.method = "GET";
    wrongMethod.uploadFile.reset();
    send("held", wrongMethod);
    HttpRequest download;
    download.url = "http://h/picture";
    download.downloadTo = {{"pic", BaseDir::Documents}};
    send("download", download);
    HttpRequest failedDownload = download;
    failedDownload.url = "http://h/missing";
    failedDownload.downloadTo = {{"pic2", BaseDir::Documents}};
    send("failedDownload", failedDownload);
    runtime.step();

    // Recorded in the order sent, with the held request among them.
    ASSERT_EQ(fake.requests().size(), 4u);
    EXPECT_EQ(fake.requests()[0].uploadedBytes, "PNGDATA");
    EXPECT_EQ(fake.requests()[0].request.headers[0].second, "image/png");
    EXPECT_EQ(ended["upload"].status, 201);
    ASSERT_EQ(progress.size(), 1u);
    // The length of "PNGDATA", reported in a single progress event.
    EXPECT_EQ(progress[0].bytesTransferred, 7u);
    EXPECT_EQ(ended.count("held"), 0u);
    ASSERT_EQ(fake.held().size(), 1u);
    EXPECT_EQ(fake.held()[0]->request.method, "GET");
    EXPECT_EQ(ended["download"].savedFile, dirs.documents / "pic");
    std::ifstream pic(dirs.documents / "pic");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(pic)), std::istreambuf_iterator<char>()), "IMG");
    // The error text arrives in the event's body, and no file is written for it.
    EXPECT_EQ(ended["failedDownload"].body, "nope");
    EXPECT_FALSE(std::filesystem::exists(dirs.documents / "pic2"));

    // Offline in the transport this time, not in the Network: the /picture route would still
    // match, but the request ends with -1.
    fake.setOffline(true);
    send("offline", download);
    runtime.step();
    EXPECT_EQ(ended["offline"].status, -1);
    EXPECT_TRUE(ended["offline"].isError);
    std::filesystem::remove_all(root);
}

TEST(UrlEncode, EscapesAllButUnreservedBytes) {
    EXPECT_EQ(urlEncode("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(urlEncode("p&ss word=1/?"), "p%26ss%20word%3D1%2F%3F");
    // Works byte by byte: the accented letter is two bytes in UTF-8 and becomes %C3%A9, with hex
    // digits in upper case.
    EXPECT_EQ(urlEncode("{\"c\":\"é\"}"), "%7B%22c%22%3A%22%C3%A9%22%7D");
    EXPECT_EQ(urlEncode(""), "");
}
