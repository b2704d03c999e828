// Sharing a match result: the message by result, the panel's buttons per platform, what each
// service is handed, the alerts when a service cannot be shown, and how the panel closes.
// With WICKORA_SHOTS set to a folder the preview and panel are also saved there as pictures.
#include <cstdlib>

#include "display/Image.h"
#include "search_fixture.h"
#include "utilities/SharingHandler.h"
#include "utilities/SharingScreen.h"

namespace wickora::test {
namespace {

// Starts the app with a player already signed in and brings a match to its decided state. The
// order is fixed: decided() puts up the screen that carries the "Share" button, and openPanel()
// taps it. Each test builds its own harness, so the recorded shares start empty and a count of one
// means this test's own tap.
struct ShareHarness : AppHarness {
    explicit ShareHarness(tessel::DeviceFacts device = deviceFacts("iPhone")) : AppHarness({}, std::move(device)) {
        parse().setSessionToken("r:share-session");
        parse().setUserId("u-me");
        parse().setUsername("me");
        // A standing handler answers this call whenever the app makes it, so no test has to reply
        // by hand, as decided() does for setMyScore.
        transport().on("POST", "/functions/getMyMatches$", [](const tessel::HttpRequest&) { return wickora::test::result(Json::array()); });
    }
    // The match screen after both scores are in, decided by `gameStatus`.
    void decided(const std::string& gameStatus) {
        // The scene gets the player's own score of 40 and sends it in a setMyScore request. The
        // time that follows lets that request go out, so that there is something to answer below.
        app->engine.scenes().gotoScene("MatchScreen", tessel::SceneOptions{.params = {{"type", "done"},
                                                                                    {"result", matchRecord("m1")},
                                                                                    {"score", 40}}});
        advance(300);
        // The reply is the same match record with the outcome laid over it. The scores are 40 to
        // 30 in each case, even for "player2" and "tie", so a difference in the shared message can
        // come only from gameStatus.
        Json reply = matchRecord("m1");
        reply.update({{"player1Score", 40}, {"player2Score", 30}, {"gameStatus", gameStatus}});
        EXPECT_TRUE(transport().respondTo("/functions/setMyScore", wickora::test::result(reply)));
        advance(300);
    }
    bool run(const std::string& line) { return harness.driver().execute(line).ok; }
    bool onScreen(const std::string& text) { return harness.driver().onScreen(text); }
    // A failed ASSERT leaves only this helper, not the test that called it. Tests therefore check
    // afterwards for something the panel should have brought up.
    void openPanel() {
        ASSERT_TRUE(run("tap \"Share\""));
        advance(800);  // the capture's delay, the slides
    }
    // Counts the direct children of the current scene's view by name. A count, unlike a yes or no,
    // can tell one preview from a second one left beneath it.
    int previews() {
        int n = 0;
        for (const auto& child : app->engine.scenes().currentScene()->view().children())
            n += child->name == "SharingScreen" ? 1 : 0;
        return n;
    }
    bool previewShown() { return previews() > 0; }
    // Gives an empty string when no alert is open, so comparing with "" is how a test states that
    // nothing was said.
    std::string alertText() {
        auto* a = platform().openAlert();
        return a ? a->message : "";
    }
    void shot(const std::string& name) {
        // Without the variable nothing is drawn or written, and the tests check the same things
        // either way.
        if (const char* dir = std::getenv("WICKORA_SHOTS")) {
            EXPECT_TRUE(run("screenshot " + (std::filesystem::path(dir) / name).string()));
        }
    }
};

TEST(Sharing, MessageFollowsTheResultAndGoesWithPictureAndLink) {
    struct Case {
        const char* gameStatus;
        const char* message;
    };
    // A tie has no text of its own: it is shared with the loss message, and only "player1", the
    // side this player is on, gets the win message.
    for (const Case& c : {Case{"player1", SharingHandler::kWinMessage}, Case{"player2", SharingHandler::kLossMessage},
                          Case{"tie", SharingHandler::kLossMessage}}) {
        ShareHarness h;
        h.decided(c.gameStatus);
        h.openPanel();
        ASSERT_TRUE(h.run("tap \"Facebook\"")) << c.gameStatus;
        h.advance(400);
        ASSERT_EQ(h.platform().shares().size(), 1u) << c.gameStatus;
        const auto& share = h.platform().shares().back();
        EXPECT_EQ(share.service, "facebook");
        EXPECT_EQ(share.message, c.message) << c.gameStatus;
        // The link travels in its own list and the message is compared whole, so the link must not
        // also appear in the text. Mail, tested further down, puts it in the body instead.
        EXPECT_EQ(share.urls, std::vector<std::string>{testSettings().storeLink});
        ASSERT_EQ(share.images.size(), 1u);
        EXPECT_EQ(share.images[0].first, "share.png");
        EXPECT_EQ(share.images[0].second, tessel::BaseDir::Temporary);
    }
}

TEST(Sharing, PreviewIsTheCaptureFittedAndFramed) {
    ShareHarness h;
    h.decided("player1");
    h.openPanel();
    EXPECT_TRUE(h.previewShown());
    h.shot("share-panel-apple.png");
    const auto& dirs = h.app->engine.directories();
    // Both files are written to the temporary directory while the panel opens, so they can be read
    // only after openPanel(). The sizes mean nothing unless both probes succeeded, hence the
    // assertion before they are used.
    const auto capture = tessel::probeImage(dirs.resolve(SharingScreen::kCaptureFile, tessel::BaseDir::Temporary)->string());
    const auto framed = tessel::probeImage(dirs.resolve(SharingScreen::kShareFile, tessel::BaseDir::Temporary)->string());
    ASSERT_TRUE(capture.ok && framed.ok);
    // The capture is as wide as the screen (640 pixels); the framed picture is 280 units and its
    // frame at the display's 2 pixels per unit, proportions kept.
    EXPECT_EQ(capture.pixelWidth, 640);
    // The width comes to (280 + 10 + 8) * 2 = 596 pixels, and the tolerance of 4 leaves room for
    // rounding to whole pixels.
    EXPECT_NEAR(framed.pixelWidth, (280 + 10 + 8) * 2, 4);
    // The height scales by the same 280/640 before the frame is added. A capture 960 pixels high,
    // for example, gives 420 units, and (420 + 18) * 2 = 876 pixels.
    EXPECT_NEAR(framed.pixelHeight, (280.0 / 640 * capture.pixelHeight + 10 + 8) * 2, 4);
}

// The iPhone panel names each service and has no "Continue". The Nexus 5 panel offers "Continue"
// without Twitter or Email, and that button leads to the same "facebook" service.
TEST(Sharing, ButtonsOfEachPlatform) {
    {
        // The inner block ends this app's life before the second harness is built, so the two
        // platforms never run side by side.
        ShareHarness h;
        h.decided("player2");
        h.openPanel();
        for (const char* label : {"Facebook", "Twitter", "Email", "Cancel"}) EXPECT_TRUE(h.onScreen(label)) << label;
        EXPECT_FALSE(h.onScreen("Continue"));
        ASSERT_TRUE(h.run("tap \"Twitter\""));
        h.advance(400);
        ASSERT_EQ(h.platform().shares().size(), 1u);
        EXPECT_EQ(h.platform().shares()[0].service, "twitter");
    }
    ShareHarness h(deviceFacts("Nexus 5", "simulator", 1080, 1920));
    h.decided("player2");
    h.openPanel();
    h.shot("share-panel-android.png");
    EXPECT_TRUE(h.onScreen("Continue"));
    for (const char* label : {"Twitter", "Email"}) EXPECT_FALSE(h.onScreen(label)) << label;
    ASSERT_TRUE(h.run("tap \"Continue\""));
    h.advance(400);
    ASSERT_EQ(h.platform().shares().size(), 1u);
    EXPECT_EQ(h.platform().shares()[0].service, "facebook");
}

TEST(Sharing, MailBodyIsMessageThenTheLinkWithThePictureAttached) {
    ShareHarness h;
    h.decided("player1");
    h.openPanel();
    ASSERT_TRUE(h.run("tap \"Email\""));
    h.advance(400);
    ASSERT_EQ(h.platform().shares().size(), 1u);
    const auto& mail = h.platform().shares()[0];
    EXPECT_EQ(mail.service, "mail");
    // The whole body is compared, so the order and the joining words are fixed: the win message,
    // then " Click the link: ", then the store link.
    EXPECT_EQ(mail.message, std::string(SharingHandler::kWinMessage) + " Click the link: " + testSettings().storeLink);
    ASSERT_EQ(mail.images.size(), 1u);
    EXPECT_EQ(mail.images[0].first, "share.png");
}

TEST(Sharing, UnavailableServiceAlertsInsteadOfSharing) {
    struct Case {
        const char* environment;
        const char* button;
        std::string alert;
    };
    // On a simulator one general message is shown, while on a device the text names the service
    // behind the tapped button. Each case has its own device facts and therefore needs its own
    // harness.
    for (const Case& c : {Case{"simulator", "Facebook", SharingHandler::kSimulatorMessage},
                          Case{"device", "Facebook",
                               "Cannot send facebook message.Please setup your facebook account or check your network "
                               "connection."},
                          Case{"device", "Twitter",
                               "Cannot send twitter message.Please setup your twitter account or check your network "
                               "connection."},
                          Case{"device", "Email",
                               "Cannot send mail message.Please setup your mail account or check your network "
                               "connection."}}) {
        ShareHarness h(deviceFacts("iPhone", c.environment));
        // An empty list makes each service unavailable. It has to be set before the button is
        // tapped, since the tap is what leads to the alert.
        h.platform().setShareServices({});
        h.decided("player1");
        h.openPanel();
        ASSERT_TRUE(h.run(std::string("tap \"") + c.button + "\""));
        h.advance(400);
        EXPECT_EQ(h.alertText(), c.alert) << c.environment << " " << c.button;
        // An alert alone would not prove a refusal, so the test also checks that nothing reached
        // the platform.
        EXPECT_TRUE(h.platform().shares().empty());
        EXPECT_FALSE(h.previewShown()) << "the panel closed first";
    }
}

TEST(Sharing, CancelOrTheBackdropClosesThePanelAndRemovesThePreview) {
    // The second way to close is a tap on a bare point of the screen, not on a button, and both
    // ways must leave the same state behind.
    for (const char* close : {"tap \"Cancel\"", "tap-at 160 60"}) {
        ShareHarness h;
        h.decided("tie");
        h.openPanel();
        ASSERT_TRUE(h.previewShown());
        ASSERT_TRUE(h.run(close)) << close;
        // The panel and preview are judged only after 600 ms, which gives the closing movement
        // time to end.
        h.advance(600);
        EXPECT_FALSE(h.previewShown()) << close;
        EXPECT_FALSE(h.onScreen("Facebook")) << close;
        EXPECT_TRUE(h.platform().shares().empty()) << close;
        EXPECT_EQ(h.alertText(), "") << close;
        // The result screen is usable again: a second share opens a fresh panel.
        h.openPanel();
        EXPECT_TRUE(h.onScreen("Facebook")) << close;
    }
}

TEST(Sharing, ASecondShareWithinTheDelayLeavesOnePanelAndOnePreview) {
    ShareHarness h;
    h.decided("player1");
    // Two taps 100 ms apart, both before the first panel is up.
    h.harness.driver().setSettleMs(0);
    // With the driver's settle time at zero, running a line adds no wait of its own, so the clock
    // moves just the 100 ms given below. Otherwise the first panel could be up before the second
    // tap.
    ASSERT_TRUE(h.run("tap \"Share\""));
    h.advance(100);
    ASSERT_TRUE(h.run("tap \"Share\""));
    h.advance(800);
    // The check uses the count because previewShown() would also be true with two previews. By now
    // 900 ms have passed since the first tap, enough for a second panel to have appeared.
    EXPECT_EQ(h.previews(), 1);
    ASSERT_TRUE(h.run("tap \"Cancel\""));
    h.advance(600);
    // A single Cancel must clear everything. A second panel hidden under the first would still
    // show its Facebook button here.
    EXPECT_EQ(h.previews(), 0);
    EXPECT_FALSE(h.onScreen("Facebook"));
}

}  // namespace
}  // namespace wickora::test
