// Engine assembly: per-instance folders, the content area, stores, logging and network polling.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Engine.h"
#include "support/FakeTransport.h"
#include "platform/headless/HeadlessPlatform.h"

using namespace tessel;

namespace {

// Builds real engines on a virtual clock and the headless platform, with a fake transport for
// those that come from make(). All engines of one test live under the same root_, each with its
// data in root_/instance, so two names give separate instances and a repeated name reopens what an
// earlier engine left behind. The tests then check the folders on disk, the stage, stores, log
// lines and network events. Network answers reach a listener only once the runtime is advanced.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel test processes from deleting each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() /
                ("engine-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a crashed run may have left a folder here that would look
        // like saved data.
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::unique_ptr<Engine> make(const std::string& instance, FakeTransport** fake = nullptr, int pw = 640,
                                 int ph = 1136, double contentWidth = 320) {
        EngineConfig config;
        config.device.pixelWidth = pw;
        config.device.pixelHeight = ph;
        config.contentWidth = contentWidth;
        config.resourceDir = root_ / "resources";
        config.dataDir = root_ / instance;
        auto transport = std::make_unique<FakeTransport>();
        // Taken before the move, which leaves transport null. The engine owns the object, so the
        // pointer must not be used after the engine is gone.
        if (fake) *fake = transport.get();
        config.transport = std::move(transport);
        return std::make_unique<Engine>(clock_, std::move(config), headless::HeadlessPlatform::factory());
    }

    // Engines are locals of the test bodies, so this clock outlives each engine that runs on it.
    VirtualClock clock_;
    std::filesystem::path root_;
};

}  // namespace

TEST_F(EngineTest, EachInstanceGetsItsOwnFolders) {
    auto engine = make("player1");
    const auto& dirs = engine->directories();
    EXPECT_EQ(dirs.resource, root_ / "resources");
    EXPECT_EQ(dirs.documents, root_ / "player1/documents");
    EXPECT_EQ(dirs.temporary, root_ / "player1/tmp");
    EXPECT_EQ(engine->privateDirectory(), root_ / "player1/private");
    for (auto& d : {dirs.documents, dirs.temporary, engine->privateDirectory()}) {
        EXPECT_TRUE(std::filesystem::is_directory(d)) << d;
    }
    struct stat info {};
    ASSERT_EQ(::stat(engine->privateDirectory().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0700 leaves access to the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(EngineTest, ContentHeightFollowsTheScreensAspect) {
    struct Case {
        int pw, ph;
        double width, height;
    };
    // Height is width * ph / pw: 320 * 1136 / 640 = 568, 320 * 960 / 640 = 480, and 360 * 2048 /
    // 1536 = 480.
    for (auto c : {Case{640, 1136, 320, 568}, Case{640, 960, 320, 480}, Case{1536, 2048, 360, 480}}) {
        auto engine = make("d" + std::to_string(c.ph), nullptr, c.pw, c.ph, c.width);
        EXPECT_DOUBLE_EQ(engine->stage().contentHeight(), c.height) << c.pw << "x" << c.ph;
        EXPECT_DOUBLE_EQ(engine->stage().contentWidth(), c.width);
        EXPECT_EQ(engine->stage().area().pixelWidth, c.pw);
    }
}

TEST_F(EngineTest, StoresAreKeptPerNameAndPerInstance) {
    {
        // Both engines are destroyed at the end of this block, so the value read by the later
        // "one" can only come from disk.
        auto one = make("one");
        auto two = make("two");
        KeyValueStore& parse = one->store("parse");
        EXPECT_EQ(&parse, &one->store("parse"));
        parse.set("userId", "u1");
        EXPECT_FALSE(two->store("parse").has("userId"));
    }
    auto again = make("one");
    EXPECT_EQ(again->store("parse").get("userId"), "u1");
}

TEST_F(EngineTest, PlatformSecretsNeverLandInTheDocuments) {
    auto engine = make("p");
    engine->store("parse").set("userId", "u1");
    const std::string secret = "r:sessiontoken-0123456789abcdef";
    ASSERT_TRUE(engine->platform().credentials().set("sessionToken", secret));
    // Writing to the store once more, after the secret is set, would expose a secret that got
    // mixed into the store's file.
    engine->store("parse").set("name", "N");
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_ / "p/documents")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
    }
}

TEST_F(EngineTest, LogHonoursTheDiagnosticsSwitch) {
    auto engine = make("log");
    auto* platform = headless::HeadlessPlatform::of(*engine);
    ASSERT_NE(platform, nullptr);
    // Lines logged while the engine was being built are not part of the comparison.
    auto before = platform->logLines().size();
    engine->log("shown");
    engine->setDiagnosticsEnabled(false);
    engine->log("dropped");
    engine->setDiagnosticsEnabled(true);
    engine->log("shown again");
    std::vector<std::string> lines(platform->logLines().begin() + static_cast<long>(before), platform->logLines().end());
    EXPECT_EQ(lines, (std::vector<std::string>{"shown", "shown again"}));
}

TEST_F(EngineTest, TheLoopPollsTheNetwork) {
    FakeTransport* fake = nullptr;
    auto engine = make("net", &fake);
    fake->on("GET", "/x", [](const HttpRequest&) { return FakeReply{200, "ok"}; });
    std::string body;
    HttpRequest req;
    req.url = "http://h/x";
    engine->network().request(req, [&](const HttpEvent& e) {
        if (e.phase == HttpEvent::Phase::Ended) body = e.body;
    });
    // The request is only queued until now; a single frame has to poll the transport and deliver
    // the Ended event.
    engine->runtime().advance(Runtime::kFrameMs);
    EXPECT_EQ(body, "ok");
}

TEST_F(EngineTest, WithoutATransportTheEngineUsesTheRealNetwork) {
    EngineConfig config;
    config.resourceDir = root_ / "resources";
    // config.transport stays null, which is what selects the real one.
    config.dataDir = root_ / "curl";
    Engine engine(clock_, std::move(config), headless::HeadlessPlatform::factory());
    // Port 1 on the loopback refuses at once: the real transport answers -1.
    HttpRequest req;
    req.url = "http://127.0.0.1:1/";
    // Starts at 0, so -1 also proves that the Ended event arrived.
    int status = 0;
    engine.network().request(req, [&](const HttpEvent& e) {
        if (e.phase == HttpEvent::Phase::Ended) status = e.status;
    });
    engine.runtime().advance(Runtime::kFrameMs);
    EXPECT_EQ(status, -1);
}

TEST(EngineConfigTest, MissingDataDirectoryIsRefusedWithAReason) {
    VirtualClock clock;
    EngineConfig config;
    // With a transport supplied, the refusal cannot be about the network; the message check below
    // ties it to the data directory.
    config.transport = std::make_unique<FakeTransport>();
    try {
        Engine engine(clock, std::move(config), headless::HeadlessPlatform::factory());
        // Reached only when the constructor does not throw. An exception of another type passes
        // the catch and fails the test too.
        ADD_FAILURE() << "an engine without a data directory was built";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("data directory"), std::string::npos);
    }
}
