// The headless platform's recorded native UI and simulated services.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "display/Shapes.h"
#include "support/HeadlessHarness.h"
#include "render/Renderer.h"

namespace tessel::headless {
namespace {

// Drives the headless platform through a harness that owns the engine. A typical test acts on the
// native UI or a service, checks that no callback has run yet, then calls frame() to let the loop
// deliver the queued events. What the platform recorded is compared with what the listeners heard.
class HeadlessTest : public ::testing::Test {
protected:
    // Must stay the first member: p and ui are references obtained from it, and members are
    // initialised in the order of declaration.
    HeadlessHarness h{HarnessOptions{.resourceDir = WICKORA_SOURCE_DIR}};
    HeadlessPlatform& p = h.platform();
    NativeUI& ui = p.nativeUI();
    // One frame is enough to deliver events already queued; timed things such as sounds and
    // reminders need h.advance() with their own duration.
    void frame() { h.advance(Runtime::kFrameMs); }
};

// ---- Alerts ---------------------------------------------------------------------------------

TEST_F(HeadlessTest, SecondAlertReplacesTheFirstWhoseListenerHearsCancelled) {
    // The number tells which alert's listener was called, the event what it was told.
    std::vector<std::pair<int, AlertEvent>> heard;
    ui.showAlert("Wickora", "first", {"OK"}, [&](const AlertEvent& e) { heard.push_back({1, e}); });
    ui.showAlert("Wickora", "second", {"Yes", "No"}, [&](const AlertEvent& e) { heard.push_back({2, e}); });
    EXPECT_TRUE(heard.empty()) << "listeners are called later, never inside showAlert";
    ASSERT_NE(p.openAlert(), nullptr);
    EXPECT_EQ(p.openAlert()->message, "second");

    frame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 1);
    EXPECT_EQ(heard[0].second.action, AlertEvent::Action::Cancelled);

    // Closes the alert at once, while its listener still waits for the next frame, hence the
    // unchanged count below.
    EXPECT_TRUE(p.pressAlertButton("No"));
    EXPECT_EQ(p.openAlert(), nullptr);
    EXPECT_EQ(heard.size(), 1u);
    frame();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, 2);
    EXPECT_EQ(heard[1].second.action, AlertEvent::Action::Clicked);
    // Button indexes start at 1, so "No", the second of two, is 2.
    EXPECT_EQ(heard[1].second.index, 2);
    // 0 stands for an alert that closed without a button, here because the second one replaced it.
    EXPECT_EQ(p.alerts()[0].closedWith, 0);
    EXPECT_EQ(p.alerts()[1].closedWith, 2);
}

TEST_F(HeadlessTest, CancelAlertReportsCancelledOnceAndIgnoresClosedAlerts) {
    int calls = 0;
    AlertEvent last;
    AlertId id = ui.showAlert("T", "M", {"OK"}, [&](const AlertEvent& e) {
        ++calls;
        last = e;
    });
    ui.cancelAlert(id);
    // The alert is already closed, so this second call must not queue another event; calls stays
    // at 1 after the frame.
    ui.cancelAlert(id);
    EXPECT_FALSE(p.pressAlertButton(1)) << "no alert is open any more";
    frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(last.action, AlertEvent::Action::Cancelled);
}

TEST_F(HeadlessTest, PressingAButtonThatDoesNotExistLeavesTheAlertOpen) {
    ui.showAlert("T", "M", {"OK", "Cancel"}, nullptr);
    EXPECT_FALSE(p.pressAlertButton("Maybe"));
    // With two buttons the valid indexes are 1 and 2, so 3 is just past the end and 0 just before
    // the start.
    EXPECT_FALSE(p.pressAlertButton(3));
    EXPECT_FALSE(p.pressAlertButton(0));
    EXPECT_NE(p.openAlert(), nullptr);
}

// ---- Text fields ----------------------------------------------------------------------------

struct Recorded {
    std::vector<TextInputEvent> events;
    TextInputListener listener() {
        // The lambda keeps a pointer to this object, so a Recorded must stay in place and outlive
        // any event still to be delivered to it.
        return [this](const TextInputEvent& e) { events.push_back(e); };
    }
};

TEST_F(HeadlessTest, TypingSendsBeganThenOneEditingPerCharacterThenSubmitted) {
    auto field = ui.createTextField(160, 100, 200, 30);
    field->id = "user";
    Recorded r;
    field->setListener(r.listener());
    // Finds the field by the id set above, as a script would, and gives access to the typing calls
    // that the plain field interface lacks.
    auto* f = p.textField("user");
    ASSERT_NE(f, nullptr);
    // The accented letter takes two bytes in UTF-8 but counts as one character. The four events
    // are therefore Began, Editing for "a", Editing for the accented letter, and Submitted.
    f->typeText("aé");
    f->submit();
    EXPECT_TRUE(r.events.empty()) << "events arrive later on the loop";
    frame();
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[0].phase, TextInputEvent::Phase::Began);
    EXPECT_EQ(r.events[1].phase, TextInputEvent::Phase::Editing);
    EXPECT_EQ(r.events[1].newCharacters, "a");
    EXPECT_EQ(r.events[1].text, "a");
    EXPECT_EQ(r.events[2].newCharacters, "é");
    EXPECT_EQ(r.events[2].oldText, "a");
    // Positions count from 0: the new character goes in after "a".
    EXPECT_EQ(r.events[2].startPosition, 1);
    EXPECT_EQ(r.events[2].text, "aé");
    EXPECT_EQ(r.events[3].phase, TextInputEvent::Phase::Submitted);
    EXPECT_EQ(field->text(), "aé");
}

TEST_F(HeadlessTest, KeyboardFocusMovingEndsThePreviousField) {
    auto a = ui.createTextField(0, 0, 10, 10);
    auto b = ui.createTextField(0, 0, 10, 10);
    Recorded ra, rb;
    a->setListener(ra.listener());
    b->setListener(rb.listener());
    ui.setKeyboardFocus(a.get());
    ui.setKeyboardFocus(b.get());
    // Passing null takes the focus away altogether, which ends b just as moving to b ended a. Each
    // field thus gets exactly Began and Ended.
    ui.setKeyboardFocus(nullptr);
    frame();
    ASSERT_EQ(ra.events.size(), 2u);
    EXPECT_EQ(ra.events[1].phase, TextInputEvent::Phase::Ended);
    ASSERT_EQ(rb.events.size(), 2u);
    EXPECT_EQ(rb.events[0].phase, TextInputEvent::Phase::Began);
    EXPECT_EQ(rb.events[1].phase, TextInputEvent::Phase::Ended);
    EXPECT_EQ(p.keyboardFocus(), nullptr);
}

TEST_F(HeadlessTest, RemovedOrDestroyedFieldsHearNothingMoreAndLeaveTheList) {
    auto a = ui.createTextField(0, 0, 10, 10);
    auto b = ui.createTextField(0, 0, 10, 10);
    Recorded ra;
    a->setListener(ra.listener());
    // The headless platform creates fields of this type, so the downcast holds. It queues events
    // that are still undelivered when the field is removed.
    static_cast<HeadlessTextField&>(*a).typeText("x");
    // The handle a stays alive, yet removal alone must drop the queued events and take the field
    // off the list.
    a->remove();
    // The other way out: destroying the handle without calling remove() must also clear the list
    // entry.
    b.reset();
    frame();
    EXPECT_TRUE(ra.events.empty());
    EXPECT_TRUE(p.textFields().empty());
}

// ---- Web views, URLs, shares ----------------------------------------------------------------

TEST_F(HeadlessTest, WebViewAsksBeforeEachAddressAndKeepsVetoedOnesOut) {
    auto view = ui.createWebView(160, 240, 300, 400);
    std::vector<std::string> asked;
    // The return value is the decision: false keeps the address from loading.
    view->setListener([&](const UrlRequestEvent& e) {
        asked.push_back(e.url);
        return e.url.find("blocked") == std::string::npos;
    });
    view->load("http://news.example/all");
    EXPECT_TRUE(asked.empty()) << "the first address is asked about later too";
    frame();
    auto* v = p.webViews().at(0);
    // Unlike load(), navigate() asks the listener during the call, so its result is the listener's
    // answer.
    EXPECT_FALSE(v->navigate("http://blocked.example/"));
    EXPECT_TRUE(v->navigate("http://news.example/story"));
    EXPECT_EQ(asked.size(), 3u);
    // requested holds all three addresses, the vetoed one included, while loaded holds just the
    // two that were let through.
    EXPECT_EQ(v->requested.size(), 3u);
    EXPECT_EQ(v->loaded, (std::vector<std::string>{"http://news.example/all", "http://news.example/story"}));
    EXPECT_EQ(view->currentUrl(), "http://news.example/story");
}

TEST_F(HeadlessTest, OpenUrlAndSharesAreRecorded) {
    EXPECT_TRUE(ui.openUrl("mailto:support@wickora.example"));
    EXPECT_EQ(p.openedUrls().back(), "mailto:support@wickora.example");
    bool done = false;
    ShareRequest share;
    share.service = "twitter";
    share.message = "I scored 75";
    share.onComplete = [&](bool completed) { done = completed; };
    EXPECT_TRUE(ui.showShare(share));
    ShareRequest unknown;
    // An unknown service is refused and leaves no record, which is why shares() has one entry at
    // the end.
    unknown.service = "carrier-pigeon";
    EXPECT_FALSE(ui.canShowShare("carrier-pigeon"));
    EXPECT_FALSE(ui.showShare(unknown));
    frame();
    // Set only if the callback ran with completed true, since done starts out false.
    EXPECT_TRUE(done);
    ASSERT_EQ(p.shares().size(), 1u);
    EXPECT_EQ(p.shares()[0].message, "I scored 75");
}

// ---- Audio ----------------------------------------------------------------------------------

TEST_F(HeadlessTest, SoundsCompleteAfterTheirNominalTimeAndPauseHoldsThemBack) {
    Audio& audio = p.audio();
    EXPECT_FALSE(audio.loadSound("no/such/sound.wav"));
    SoundId s = audio.loadSound("sim/demo/wicket.png");  // any existing resource stands in
    ASSERT_TRUE(s);
    std::vector<bool> ends;
    PlayOptions twice;
    twice.channel = 3;
    // loops counts the repeats after the first pass, so 1 means two passes, 2000 ms in all.
    twice.loops = 1;
    twice.onComplete = [&](bool c) { ends.push_back(c); };
    int ch = audio.play(s, twice);
    EXPECT_EQ(ch, 3);
    // Leaves 500 ms of the 2000 to play. The 5000 ms spent paused do not count, and the 600 ms
    // after the resume cover the rest.
    h.advance(1500);
    audio.pause(3);
    EXPECT_TRUE(audio.isPaused(3));
    h.advance(5000);
    EXPECT_TRUE(ends.empty()) << "a paused sound does not finish";
    audio.resume(3);
    h.advance(600);
    EXPECT_EQ(ends, std::vector<bool>{true}) << "two passes of 1000 ms, 500 ms of them after the pause";
    EXPECT_FALSE(audio.isActive(3));

    PlayOptions once;
    once.channel = 3;
    once.onComplete = [&](bool c) { ends.push_back(c); };
    audio.play(s, once);
    // The options are reused without a callback, so the only new entry in ends comes from the
    // sound being replaced. The value false tells its listener that it was cut short.
    once.onComplete = nullptr;
    audio.play(s, once);  // replaces what played there
    frame();
    EXPECT_EQ(ends, (std::vector<bool>{true, false}));
    ASSERT_EQ(p.soundsPlayed().size(), 3u);
    // Entry 1 is the replaced sound; entry 0 is the looped one and entry 2 the sound still
    // playing.
    EXPECT_EQ(p.soundsPlayed()[1].end, RecordedSound::End::Stopped);
    EXPECT_EQ(p.soundsPlayed()[0].loops, 1);
}

// ---- Store, push, connectivity, Facebook ----------------------------------------------------

TEST_F(HeadlessTest, SimulatedStoreEndsTheNextPurchaseAsSetThenSucceedsAgain) {
    PurchaseService* store = p.purchases();
    ASSERT_NE(store, nullptr);
    std::vector<StoreTransaction> seen;
    store->init([&](const StoreTransaction& t) {
        seen.push_back(t);
        // Finishing from inside the listener must work; it is what sets the finished flag checked
        // at the end.
        store->finishTransaction(t);
    });
    // Holds for one purchase only: the first of the two below fails and the second goes back to
    // Purchased.
    p.setNextPurchaseState(StoreTransaction::State::Failed);
    store->purchase("3xmultiplier");
    // Buying the same product twice before a frame gives two transactions, not one merged request.
    store->purchase("3xmultiplier");
    EXPECT_TRUE(seen.empty());
    frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].state, StoreTransaction::State::Failed);
    EXPECT_FALSE(seen[0].errorString.empty());
    EXPECT_EQ(seen[1].state, StoreTransaction::State::Purchased);
    EXPECT_EQ(seen[1].productIdentifier, "3xmultiplier");
    EXPECT_TRUE(p.purchasesMade()[0].finished && p.purchasesMade()[1].finished);
}

// Where the user is asked (the window's dialog), the answer decides; a state set by a script
// still goes first.
TEST(StandInStore, TheUsersAnswerEndsThePurchaseUnlessAScriptSetIt) {
    VirtualClock clock;
    Runtime rt(clock);
    std::vector<std::string> asked;
    // Captured by reference, so the loop below can change what the simulated user presses without
    // building a new store.
    int answer = 0;
    standin::SimulatedStore store(rt, "apple", [&](const std::string& title, const std::string&,
                                                   const std::vector<std::string>& buttons,
                                                   std::function<void(int)> done, const Lifetime*) {
        asked.push_back(title + ": " + buttons.at(0) + "/" + buttons.at(1));
        // Answers during the question itself; the purchase result is still only read after a step
        // of the runtime.
        done(answer);
    });
    std::vector<StoreTransaction::State> seen;
    store.init([&](const StoreTransaction& t) { seen.push_back(t.state); });
    // Button 1 is Buy and 2 is Cancel. 0 is no button at all, which must count as a cancel and
    // never as a purchase.
    const std::pair<int, StoreTransaction::State> cases[] = {
        {1, StoreTransaction::State::Purchased}, {2, StoreTransaction::State::Cancelled},
        {0, StoreTransaction::State::Cancelled}};
    for (const auto& [button, state] : cases) {
        answer = button;
        store.purchase("2xmultiplier");
        rt.step();
        EXPECT_EQ(seen.back(), state) << "button " << button;
    }
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked.front(), "Confirm Your In-App Purchase: Buy/Cancel");
    store.setNextState(StoreTransaction::State::Failed);
    store.purchase("2xmultiplier");
    rt.step();
    // Still three questions after four purchases: a state set in advance skips the dialog.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(seen.back(), StoreTransaction::State::Failed);
    // Cancelled and failed purchases are recorded as well: three from the loop and one from the
    // preset state.
    EXPECT_EQ(store.purchases().size(), 4u);
}

TEST(HeadlessStoreless, NoStoreMeansNoPurchaseService) {
    HeadlessHarness h(HarnessOptions{.headless = HeadlessOptions{.hasStore = false}});
    // Callers get null rather than a service that refuses, so they have to check before using it.
    EXPECT_EQ(h.platform().purchases(), nullptr);
}

TEST_F(HeadlessTest, PushRegistrationAndLocalNotificationsArriveOnTheClock) {
    std::vector<NotificationEvent> seen;
    p.push().onNotification.connect([&](const NotificationEvent& e) { seen.push_back(e); });
    p.push().registerForPush();
    LocalNotificationSpec reminder;
    reminder.delaySeconds = 90;
    reminder.alert = "Come back";
    reminder.custom = {{"kind", "reminder"}};
    p.push().scheduleLocal(reminder);
    // A copy that is only prepared here and scheduled near the end, so it plays no part in the
    // counts before that.
    LocalNotificationSpec cancelled = reminder;
    cancelled.delaySeconds = 10;
    frame();
    // Only the registration has arrived; the reminder is still waiting in scheduledLocal().
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, NotificationEvent::Type::RemoteRegistration);
    EXPECT_EQ(seen[0].token, "headless-push-token");
    EXPECT_EQ(p.scheduledLocal().size(), 1u);

    // Stops just short of the 90,000 ms delay, even with the frame already run. The next 200 ms
    // step over it, and delivery removes the reminder from the scheduled list.
    h.advance(90 * 1000.0 - 100);
    EXPECT_EQ(seen.size(), 1u);
    h.advance(200);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].type, NotificationEvent::Type::Local);
    EXPECT_EQ(seen[1].custom["kind"], "reminder");
    EXPECT_TRUE(p.scheduledLocal().empty());

    p.push().scheduleLocal(cancelled);
    p.push().cancelAllLocal();
    // Twice the 10 second delay of the cancelled notification, so it would have arrived by now.
    h.advance(20000);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(HeadlessTest, ConnectivityAnswersLaterWithTheSetState) {
    std::vector<bool> answers;
    p.connectivity().test([&](bool up) { answers.push_back(up); });
    // Switched before either answer is delivered. The first test still answers true, so the state
    // is taken when the question is asked and not when it is answered.
    p.setOnline(false);
    p.connectivity().test([&](bool up) { answers.push_back(up); });
    EXPECT_TRUE(answers.empty());
    frame();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

TEST_F(HeadlessTest, ConnectivityAnswersOnlyOwnersThatAreStillThere) {
    std::vector<std::string> answered;
    Lifetime kept, reset;
    // Held by pointer so that the owner itself can be destroyed before the answer is due.
    auto gone = std::make_unique<Lifetime>();
    p.connectivity().test([&](bool) { answered.push_back("kept"); }, &kept);
    p.connectivity().test([&](bool) { answered.push_back("reset"); }, &reset);
    p.connectivity().test([&](bool) { answered.push_back("gone"); }, gone.get());
    p.connectivity().test([&](bool) { answered.push_back("no owner"); });
    // Resets the Lifetime while the object stays; the next line destroys one outright. Both must
    // silence the callback, while a request made without an owner is always answered.
    reset.reset();
    gone.reset();
    frame();
    EXPECT_EQ(answered, (std::vector<std::string>{"kept", "no owner"}));
}

TEST(HeadlessFacebookTest, LogInWithATokenThenGraphRequestsCarryItInAHeader) {
    HeadlessHarness h(HarnessOptions{.headless = HeadlessOptions{.facebookToken = "tok-123",
                                                                 .facebookUrl = "http://fb.test/facebook"}});
    // The fake transport is given only the path, so the host in facebookUrl does not matter to the
    // match. The Graph path "me" is joined to that base.
    h.transport().on("GET", "/facebook/me", [](const HttpRequest&) {
        return FakeReply(200, R"({"id":"42","name":"Test Person"})");
    });
    FacebookService& fb = h.platform().facebook();
    FacebookSession session;
    // The log in must come first: the later request carries the token that this session obtained.
    fb.login("1234567890123456", {"public_profile"}, [&](const FacebookSession& s) { session = s; });
    h.advance(Runtime::kFrameMs);
    EXPECT_EQ(session.phase, FacebookSession::Phase::Login);
    EXPECT_EQ(session.token, "tok-123");

    nlohmann::json me;
    // A successful request reports an empty error, so the starting text shows whether the callback
    // ran at all.
    std::string error = "unset";
    fb.request("me", {{"fields", "id,name"}}, [&](const nlohmann::json& r, const std::string& e) {
        me = r;
        error = e;
    });
    h.advance(100);
    EXPECT_EQ(error, "");
    EXPECT_EQ(me["name"], "Test Person");
    const auto* req = h.transport().last();
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->request.url.find("tok-123"), std::string::npos) << "the token never goes in the address";
    bool header = false;
    // Goes through the whole list since the header may stand anywhere in it, and compares the full
    // "Bearer " value.
    for (auto& [k, v] : req->request.headers) header = header || (k == "Authorization" && v == "Bearer tok-123");
    EXPECT_TRUE(header);
}

TEST(HeadlessFacebookTest, WithoutTokenOrPersonTheLogInIsCancelled) {
    HeadlessHarness h;
    FacebookSession session;
    h.platform().facebook().login("1", {}, [&](const FacebookSession& s) { session = s; });
    h.advance(Runtime::kFrameMs);
    EXPECT_EQ(session.phase, FacebookSession::Phase::LoginCancelled);
    std::string error;
    // A request without a session still answers through its callback, with a reason, so callers
    // are not left waiting.
    h.platform().facebook().request("me", {}, [&](const nlohmann::json&, const std::string& e) { error = e; });
    h.advance(Runtime::kFrameMs);
    EXPECT_FALSE(error.empty());
}

TEST_F(HeadlessTest, CredentialsLiveInThePrivateFolderNeverInDocuments) {
    ASSERT_TRUE(p.credentials().set("sessionToken", "r:secret-value"));
    EXPECT_EQ(p.credentials().get("sessionToken"), "r:secret-value");
    for (auto& entry : std::filesystem::recursive_directory_iterator(h.engine().directories().documents)) {
        std::ifstream in(entry.path());
        // The empty braces are the end-of-stream iterator, so the whole file is read, line breaks
        // included.
        std::string content((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(content.find("secret-value"), std::string::npos) << entry.path();
    }
}

TEST_F(HeadlessTest, LogLinesAreRecorded) {
    h.engine().log("hello");
    h.engine().setDiagnosticsEnabled(false);
    h.engine().log("dropped");
    // The whole list is compared, so it also shows that nothing else was logged while the harness
    // started.
    EXPECT_EQ(p.logLines(), std::vector<std::string>{"hello"});
}

// ---- Screenshots ----------------------------------------------------------------------------

std::uint32_t pixelAt(const PixelBuffer& b, int x, int y) {
    std::uint32_t v = 0;
    // stride is the length of a row in bytes and may exceed width * 4, so rows are never found
    // from the width. Copying avoids an unaligned read. The caller must keep x and y inside the
    // buffer, as nothing here checks them.
    std::memcpy(&v, b.data.data() + y * b.stride + x * 4, 4);
    return v;
}

TEST_F(HeadlessTest, ScreenshotsPaintTextFieldsAndTheOpenAlertOverTheStage) {
    auto& bg = h.engine().stage().root().add<Rect>(320, 568);
    // Half of 320 by 568: the rectangle is placed by its centre and so covers the whole stage.
    bg.setPosition(160, 284);
    bg.setFill(Color::rgb255(0, 0, 200));
    auto field = ui.createTextField(160, 100, 200, 40);
    field->setPlaceholder("User name");

    Renderer renderer(h.engine().directories());
    PixelBuffer shot;
    // The overlay paints the native UI, which is not part of the stage and would otherwise be
    // absent from the picture.
    renderer.renderStage(h.engine().stage(), shot, &p.overlay());
    // 2 pixels per unit: a spot inside the field, clear of its text, and one outside it.
    EXPECT_EQ(pixelAt(shot, 2 * 250, 2 * 100), 0xFFFFFFFFu);
    // Colours read as alpha, red, green, blue, so the fill's blue of 200 shows as C8. The spot at
    // y 300 lies well below the field, which is 40 high around y 100.
    EXPECT_EQ(pixelAt(shot, 2 * 160, 2 * 300), 0xFF0000C8u);

    field->setVisible(false);
    ui.showAlert("Wickora", "Dialog", {"OK"}, nullptr);
    // Reuses the same buffer, so the new picture has to replace the old one completely.
    renderer.renderStage(h.engine().stage(), shot, &p.overlay());
    EXPECT_NE(pixelAt(shot, 2 * 250, 2 * 100), 0xFFFFFFFFu) << "a hidden field is not painted";
    EXPECT_NE(pixelAt(shot, 2 * 160, 2 * 300), 0xFF0000C8u) << "the alert dims the screen";

    auto file = h.dataDir() / "shots" / "screen.png";
    ASSERT_TRUE(p.screenshot(file.string()));
    std::ifstream png(file, std::ios::binary);
    // Zeroed so that a file too short to fill it fails the comparison instead of matching stray
    // bytes.
    char sig[8] = {};
    png.read(sig, 8);
    // A PNG file starts with a byte that is not text, followed by these three letters, hence the
    // offset of 1.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

// ---- Several instances on one clock ---------------------------------------------------------

TEST(HeadlessTwoPlayers, TwoEnginesShareOneVirtualClock) {
    // Declared before the harnesses, which makes it the last to be destroyed; both use it until
    // they are gone.
    VirtualClock clock;
    HeadlessHarness a(HarnessOptions{}, &clock), b(HarnessOptions{}, &clock);
    int firedA = 0, firedB = 0;
    a.engine().runtime().after(500, [&](const TimerEvent&) { ++firedA; });
    b.engine().runtime().after(1000, [&](const TimerEvent&) { ++firedB; });
    // Runs both engines over the same 750 ms: past the timer at 500, short of the one at 1000. The
    // next 300 ms bring the shared time to 1050 and fire the second.
    HeadlessHarness::advanceTogether({&a, &b}, 750);
    EXPECT_EQ(firedA, 1);
    EXPECT_EQ(firedB, 0);
    HeadlessHarness::advanceTogether({&a, &b}, 300);
    // Each engine has its own runtime and timers; only the time is shared.
    EXPECT_EQ(firedB, 1);
    // Sharing a clock must not lead to sharing saved data.
    EXPECT_NE(a.dataDir(), b.dataDir());
}

}  // namespace
}  // namespace tessel::headless
