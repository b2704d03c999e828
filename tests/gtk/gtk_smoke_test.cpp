// The simulator window end to end: a scene with a real text field, a real alert and a real web
// view on a local page, driven by a script, and the window's screenshot.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <sstream>

#include "GtkWorld.h"
#include "support/LocalHttpServer.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace {

using namespace tessel;

// Runs a scripted session in a real window and checks each native piece from both ends: what the
// app's listeners heard and what the server, the widgets or the screenshot show. The scene wires
// its text field, alert and web view to one Recorded. The test waits for the page's own navigation
// before the script starts, so the web view's requests are settled by the time the driver types,
// taps and answers the alert. The assertions then read the recorded events by position, which
// makes their order part of the check.
const char* kPage = R"(<!doctype html><html><body style="background:#1b5e20;color:white;font:28px sans-serif">
<h1>Local page</h1><p>Served by the test.</p>
<script>window.addEventListener('load', () => setTimeout(() => { location.href = '/vetoed.html'; }, 100));</script>
</body></html>)";

// Events are kept in order of arrival. asked holds every address the web view wanted, the refused
// one included.
struct Recorded {
    std::vector<TextInputEvent> input;
    std::vector<AlertEvent> alerts;
    std::vector<std::string> asked;
};

TEST(GtkSmoke, ScriptDrivesFieldAlertAndWebViewInARealWindow) {
    // The vetoed page is served as well, so that its absence from the requests comes from the
    // listener's refusal and not from a missing route.
    testsupport::LocalHttpServer server({
        {"/page.html", [](const std::string&) { return testsupport::HttpReply{200, "text/html", kPage}; }},
        {"/vetoed.html", [](const std::string&) { return testsupport::HttpReply{200, "text/html", "<h1>vetoed</h1>"}; }},
    });
    gtktest::GtkWorld world;
    Recorded rec;
    std::shared_ptr<TextField> field;
    std::shared_ptr<WebView> web;
    Engine& engine = world.engine();

    world.enter("Smoke", [&](Scene& scene) {
        const double w = engine.stage().contentWidth();
        auto& bg = scene.view().add<Rect>(w, engine.stage().contentHeight());
        bg.setPosition(w / 2, engine.stage().contentHeight() / 2);
        bg.setFill(Color::rgb255(20, 40, 90));
        auto& title = scene.view().add<Text>(engine.textMeasurer(), "Smoke scene", TextStyle{.fontSize = 24, .align = TextAlign::Center});
        title.setPosition(w / 2, 30);
        auto& button = scene.view().add<Group>();
        button.setPosition(w / 2, 130);
        button.add<Rect>(180, 40, 8).setFill(Color::rgb255(237, 57, 24));
        button.add<Text>(engine.textMeasurer(), "Show alert", TextStyle{.fontSize = 18, .align = TextAlign::Center});
        button.addTapListener([&](const TapEvent&) {
            engine.platform().nativeUI().showAlert("Wickora", "Hello from the alert", {"OK", "Later"},
                                                   [&](const AlertEvent& e) { rec.alerts.push_back(e); });
            return true;
        });

        field = engine.platform().nativeUI().createTextField(w / 2, 75, 240, 30);
        // The script's "type name" and "return name" find the field by this id.
        field->id = "name";
        field->setPlaceholder("Your name");
        field->setListener([&](const TextInputEvent& e) { rec.input.push_back(e); });

        web = engine.platform().nativeUI().createWebView(w / 2, 380, w - 20, 300);
        // The address is recorded before the decision, so refused ones are listed too. Returning
        // false stops the navigation: /page.html gives true, /vetoed.html false.
        web->setListener([&](const UrlRequestEvent& e) {
            rec.asked.push_back(e.url);
            return e.url.find("vetoed") == std::string::npos;
        });
        web->load(server.base() + "/page.html");
    });

    // The page navigates itself to the vetoed address once loaded: wait until that was asked.
    ASSERT_TRUE(world.waitFor([&] { return rec.asked.size() >= 2; })) << "the web view never asked";

    const auto shot = world.dataDir() / "smoke.png";
    // The steps depend on each other: the tap opens the alert, the screenshot is taken while it is
    // still open, and "Later" closes it last.
    std::istringstream script(
        "expect \"Smoke scene\"\n"
        "type name \"Ada\"\n"
        "return name\n"
        "tap \"Show alert\"\n"
        "expect-alert \"Hello from the alert\"\n"
        "wait 300\n"
        "screenshot " + shot.string() + "\n"
        "alert \"Later\"\n");
    std::ostringstream out;
    // The driver's output is collected so that a failing step can be printed with the assertion.
    world.driver().setOutput(out);
    ASSERT_TRUE(world.driver().runScript(script, "smoke")) << out.str();

    // The real entry: began, one editing event per character with old and new text, submitted.
    ASSERT_GE(rec.input.size(), 5u);
    EXPECT_EQ(rec.input[0].phase, TextInputEvent::Phase::Began);
    EXPECT_EQ(rec.input[1].phase, TextInputEvent::Phase::Editing);
    EXPECT_EQ(rec.input[1].newCharacters, "A");
    // The third character turns "Ad" into "Ada" at position 2, counted from 0. With Began at index
    // 0, the three edits are 1 to 3 and Submitted is 4.
    EXPECT_EQ(rec.input[3].oldText, "Ad");
    EXPECT_EQ(rec.input[3].text, "Ada");
    EXPECT_EQ(rec.input[3].startPosition, 2);
    EXPECT_EQ(rec.input[4].phase, TextInputEvent::Phase::Submitted);
    EXPECT_EQ(field->text(), "Ada");

    // The real dialog's second button.
    ASSERT_EQ(rec.alerts.size(), 1u);
    EXPECT_EQ(rec.alerts[0].action, AlertEvent::Action::Clicked);
    // Alert buttons are counted from 1: "OK" is 1 and "Later" is 2.
    EXPECT_EQ(rec.alerts[0].index, 2);

    // The page loaded from the server; the vetoed address was asked about but never requested.
    EXPECT_TRUE(server.wasRequested("GET /page.html"));
    EXPECT_FALSE(server.wasRequested("/vetoed.html"));
    // The app's own load is put to the listener as well, ahead of the page's attempt to leave.
    EXPECT_EQ(rec.asked[0], server.base() + "/page.html");
    EXPECT_EQ(rec.asked[1], server.base() + "/vetoed.html");
    // A refused navigation leaves the current address where it was.
    EXPECT_EQ(web->currentUrl(), server.base() + "/page.html");

    // The screenshot is the whole window at the device's pixel size.
    GError* err = nullptr;
    GdkPixbuf* png = gdk_pixbuf_new_from_file(shot.c_str(), &err);
    ASSERT_NE(png, nullptr) << (err ? err->message : "");
    EXPECT_EQ(gdk_pixbuf_get_width(png), 640);
    EXPECT_EQ(gdk_pixbuf_get_height(png), 1136);
    g_object_unref(png);
    // When the variable names a directory, the picture is kept there after the run. Copying with
    // an error code instead of exceptions means a failed copy does not fail the test.
    if (const char* keep = std::getenv("WICKORA_GTK_KEEP_SHOTS")) {
        std::error_code ec;
        std::filesystem::copy_file(shot, std::filesystem::path(keep) / "smoke.png",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }
    // The listeners refer to rec, which is destroyed before the world, so the native views are
    // taken down while it still exists.
    web->remove();
    field->remove();
}

}  // namespace
