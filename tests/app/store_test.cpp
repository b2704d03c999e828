// The store: purchases through the simulated LocalStore (simulator) and the platform's store
// (device), what each transaction state leads to, and where the store's back button leads.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "StoreScene.h"
#include "utilities/IAPModule.h"

namespace wickora::test {
namespace {

using Entries = std::vector<MultiplierEntry>;

// An app whose platform store may be missing, on a chosen environment.
struct StoreApp {
    // Builds a signed-in player on a started app. The environment string decides which store the
    // purchases go through, and hasStore only affects the headless platform's own store. The steps
    // are ordered: replies for installations are registered before startUp, so a request sent
    // during start-up finds an answer, and the session and user are set once the app exists.
    explicit StoreApp(std::string environment, bool hasStore = true)
        : harness({.resourceDir = WICKORA_SOURCE_DIR,
                   .device = deviceFacts("iPhone", environment),
                   .headless = {.hasStore = hasStore}}) {
        StartUpOptions options;
        options.settings = testSettings();
        answerInstallations(harness.transport());
        app = startUp(harness.engine(), std::move(options));
        // Lets work queued by start-up run before the test changes the session.
        harness.advance(50);
        app->parse.setSessionToken("r:session");
        app->parse.setUserId("u1");
        app->parse.setUsername("player");
        // The id in this path has to match the one given to setUserId, since saving a credited
        // multiplier sends a PUT that expects this reply.
        harness.transport().on("PUT", "/1/users/u1$", [](const tessel::HttpRequest&) { return tessel::FakeReply{200, "{}"}; });
        // The menu's games list loads behind the busy indicator.
        harness.transport().on("POST", "/1/functions/", [](const tessel::HttpRequest&) {
            return tessel::FakeReply{200, R"({"result":[]})"};
        });
    }
    // The app was started on the harness's engine, so it has to be destroyed while the harness is
    // still alive.
    ~StoreApp() { app.reset(); }
    void advance(double ms = 100) { harness.advance(ms); }
    // Visiting another scene first gives the store a place to go back to; with an empty name it
    // opens from whatever scene is current. Each wait lets the scene change finish before the next
    // step.
    void openStore(const std::string& from = "") {
        if (!from.empty()) {
            app->engine.scenes().gotoScene(from);
            advance(400);
        }
        app->engine.scenes().gotoScene("StoreScene");
        advance(400);
    }
    bool run(const std::string& line) { return harness.driver().run(line); }
    const tessel::headless::RecordedAlert* alert() { return harness.platform().openAlert(); }
    // Counts PUT requests to any address since the harness was made, so the number is cumulative
    // and tests compare it with a running total. Each comparison adds 0 or 1.
    int backendWrites() {
        int n = 0;
        for (const auto& r : harness.transport().requests()) n += r.request.method == "PUT";
        return n;
    }
    std::vector<MultiplierEntry> stock() { return app->stackModule.getAllMultilierValue(); }

    // Declared before app, so that it is built first and destroyed last.
    tessel::headless::HeadlessHarness harness;
    std::unique_ptr<App> app;
};

TEST(StoreScreen, SimulatedPurchaseOfEachRowIsCreditedOnce) {
    StoreApp s("simulator");
    s.openStore();
    EXPECT_TRUE(s.harness.platform().analyticsEvents().size() > 0);
    // Only the latest event is checked, because scenes shown earlier may have reported events too.
    EXPECT_EQ(s.harness.platform().analyticsEvents().back().first, "STORE");
    ASSERT_TRUE(s.run("tap \"$1.99\""));
    s.advance();
    EXPECT_EQ(s.stock(), (Entries{{3, 3600}}));
    EXPECT_EQ(s.backendWrites(), 1);
    EXPECT_FALSE(s.harness.platform().activityIndicatorShown());
    // Only the tapped row's product has been loaded, so loading happens per purchase and not for
    // the whole list when the screen opens.
    EXPECT_EQ(s.app->localStore.loadedProducts(), std::vector<std::string>{"3xmultiplier"});
    // A tap on a row's text buys that row's product, once.
    ASSERT_TRUE(s.run("tap \"Multiply your score by 5\""));
    s.advance();
    // The later purchase is listed in front of the earlier one and leaves it unchanged. The
    // comparison covers order as well as content.
    EXPECT_EQ(s.stock(), (Entries{{5, 3600}, {3, 3600}}));
    EXPECT_EQ(s.backendWrites(), 2);
    EXPECT_EQ(s.alert(), nullptr);
}

TEST(StoreScreen, BackLeadsToWhereTheStoreWasOpenedFrom) {
    StoreApp s("simulator");
    s.openStore("StockScene");
    // The back button is hit by its position in content units, so moving it in the bar means
    // changing these numbers.
    ASSERT_TRUE(s.run("tap-at 29.6 18.5"));
    s.advance(400);
    EXPECT_EQ(s.app->engine.scenes().currentSceneName(), "StockScene");
    // The same app opens the store a second time, from another scene, which shows that the earlier
    // origin is not kept.
    s.openStore("MenuScene");
    ASSERT_TRUE(s.run("tap-at 29.6 18.5"));
    s.advance(400);
    EXPECT_EQ(s.app->engine.scenes().currentSceneName(), "MenuScene");
}

struct OutcomeCase {
    const char* next;  // how the platform's store ends the purchase
    bool credited;
    const char* alert;  // nullptr: silent
};

// Every OutcomeCase becomes a separate test with a new StoreApp, so one outcome's purchases and
// alerts cannot leak into the next.
class PlatformStoreOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(PlatformStoreOutcome, EachTransactionStateIsHandledAndFinished) {
    const auto& c = GetParam();
    StoreApp s("device");
    // The outcome has to be chosen before the purchase starts, because it applies to the next
    // purchase the platform's store receives.
    ASSERT_TRUE(s.run(std::string("store-next ") + c.next));
    int credits = 0;
    // The purchase is started without the store screen. Checks inside the callback run only if it
    // is called, so the counter is what proves that a purchase was credited, or that it was not.
    IAPModule::start(*s.app, "4xmultiplier", [&](const PurchaseResult& r) {
        ++credits;
        EXPECT_EQ(r.state, "purchased");
        EXPECT_EQ(r.id, std::vector<std::string>{"4xmultiplier"});
    });
    // The indicator is up as soon as start returns, while the outcome arrives only when time
    // advances.
    EXPECT_TRUE(s.harness.platform().activityIndicatorShown());
    s.advance();
    EXPECT_EQ(credits, c.credited ? 1 : 0);
    EXPECT_FALSE(s.harness.platform().activityIndicatorShown());
    const auto& made = s.harness.platform().purchasesMade();
    // Stops the test here if there is no purchase, since the next line reads the first element.
    ASSERT_EQ(made.size(), 1u);
    // Holds for every outcome, not only for a successful one: a failed or cancelled transaction
    // has to be finished as well.
    EXPECT_TRUE(made[0].finished);
    if (c.alert) {
        ASSERT_NE(s.alert(), nullptr);
        EXPECT_EQ(s.alert()->title, "Wickora");
        EXPECT_EQ(s.alert()->message, c.alert);
        EXPECT_EQ(s.alert()->buttons, std::vector<std::string>{"OK"});
    } else {
        EXPECT_EQ(s.alert(), nullptr);
    }
}

// Only "purchased" credits the player and only "failed" speaks up, with the error type and the
// store's own message joined into one text. The other three end silently.
INSTANTIATE_TEST_SUITE_P(
    States, PlatformStoreOutcome,
    ::testing::Values(OutcomeCase{"purchased", true, nullptr},
                      OutcomeCase{"failed", false, "Transaction failed, type: 1 The simulated store was told to fail this purchase"},
                      OutcomeCase{"cancelled", false, nullptr}, OutcomeCase{"restored", false, nullptr},
                      OutcomeCase{"refunded", false, nullptr}));

TEST(StorePurchase, DeviceWithoutStoreIsToldItIsNotCompatible) {
    StoreApp s("device", /*hasStore=*/false);
    s.openStore();
    ASSERT_TRUE(s.run("tap \"$0.99\""));
    s.advance();
    ASSERT_NE(s.alert(), nullptr);
    EXPECT_EQ(s.alert()->message, IAPModule::kNotCompatible);
    EXPECT_FALSE(s.harness.platform().activityIndicatorShown());
    EXPECT_TRUE(s.stock().empty());
    // Dismissing the alert must leave the player on the store screen.
    ASSERT_TRUE(s.run("alert \"OK\""));
    EXPECT_EQ(s.app->engine.scenes().currentSceneName(), "StoreScene");
}

TEST(StorePurchase, LocalStoreFailsProductsThatWereNotLoaded) {
    StoreApp s("simulator");
    std::vector<PurchaseTransaction> heard;
    s.app->localStore.init("apple", [&](const PurchaseTransaction& t) { heard.push_back(t); });
    // This fails although the same product is loaded on the next line, before any time has passed:
    // loading does not rescue a purchase asked for earlier.
    s.app->localStore.purchase({"2xmultiplier"});
    s.app->localStore.loadProducts({"2xmultiplier"}, {});
    // Loading one product does not open the others, so this id fails with kNotExist even though a
    // load has taken place.
    s.app->localStore.purchase({"5xmultiplier"});
    s.app->localStore.purchase({"2xmultiplier"}, "cancelled");
    s.app->localStore.purchase({"2xmultiplier"});
    s.advance();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].state, "failed");
    EXPECT_EQ(heard[1].state, "failed");
    EXPECT_EQ(heard[1].errorType, LocalStore::kNotExist);
    EXPECT_EQ(heard[2].state, "cancelled");
    EXPECT_EQ(heard[3].state, "purchased");
    EXPECT_EQ(heard[3].productIdentifier, "2xmultiplier");
}

TEST(StorePurchase, ProductIdsMapToTheirKinds) {
    // The result is an optional, and comparing it with a number is true only if it holds that
    // number. An unsupported kind such as 6 and an empty id both give no value.
    EXPECT_EQ(multiplierKindOf("2xmultiplier"), 2);
    EXPECT_EQ(multiplierKindOf("5xmultiplier"), 5);
    EXPECT_EQ(multiplierKindOf("6xmultiplier"), std::nullopt);
    EXPECT_EQ(multiplierKindOf(""), std::nullopt);
}

}  // namespace
}  // namespace wickora::test
