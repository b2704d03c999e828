// Native widgets on the real toolkit: alerts as dialogs, fields as entries, open URL.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "GtkWorld.h"

namespace {

using namespace tessel;

// Drives the native widgets from both sides: the tests call NativeUI as the app would, then act
// through the platform object as the user would, pressing buttons, typing and closing dialogs.
// Each test builds its own world, so windows, fields and data folders do not carry over. Listeners
// append what they hear to local lists, and the loop is pumped before most checks because GTK
// delivers much of its work from there. The order of the entries in those lists is part of what is
// checked.
TEST(GtkAlerts, ClosingWithoutAButtonCancelsAndANewAlertReplacesTheOpenOne) {
    gtktest::GtkWorld world;
    NativeUI& ui = world.engine().platform().nativeUI();
    std::vector<std::pair<std::string, AlertEvent>> heard;
    // Each listener keeps its own copy of the name but shares the one list, so the list shows
    // which alert ended and in what order.
    auto listen = [&](std::string who) { return [&, who](const AlertEvent& e) { heard.emplace_back(who, e); }; };

    ui.showAlert("Wickora", "first", {"OK"}, listen("first"));
    // Shown while the first is still open, which must end the first as cancelled rather than stack
    // a second dialog.
    ui.showAlert("Wickora", "second", {"Yes", "No_thanks"}, listen("second"));
    world.platform().pump(50);
    ASSERT_TRUE(world.platform().openAlert());
    EXPECT_EQ(world.platform().openAlert()->message, "second");
    EXPECT_EQ(world.platform().openAlert()->buttons, (std::vector<std::string>{"Yes", "No_thanks"}));
    EXPECT_TRUE(world.platform().pressAlertButton("No_thanks"));  // an underscore is text, not a mnemonic

    const AlertId third = ui.showAlert("Wickora", "third", {"OK"}, listen("third"));
    ui.cancelAlert(third);
    ui.showAlert("Wickora", "fourth", {"OK"}, listen("fourth"));
    world.platform().pump(50);
    EXPECT_TRUE(world.platform().cancelAlert());  // as the dialog's close button
    world.platform().pump(50);

    // Four alerts, four events: each listener hears its alert end exactly once, whether by
    // replacement, button, cancelAlert or the close button.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].first, "first");
    EXPECT_EQ(heard[0].second.action, AlertEvent::Action::Cancelled);
    EXPECT_EQ(heard[1].first, "second");
    // Buttons count from 1, so "No_thanks", second in the list, is 2; the 0 checked further down
    // is what a cancelled alert reports.
    EXPECT_EQ(heard[1].second.index, 2);
    EXPECT_EQ(heard[2].first, "third");
    EXPECT_EQ(heard[2].second.action, AlertEvent::Action::Cancelled);
    EXPECT_EQ(heard[3].first, "fourth");
    EXPECT_EQ(heard[3].second.action, AlertEvent::Action::Cancelled);
    EXPECT_EQ(heard[3].second.index, 0);
    EXPECT_FALSE(world.platform().openAlert());
}

TEST(GtkFields, EntryFollowsTheFieldAndOnlyTheUserMakesInputEvents) {
    gtktest::GtkWorld world;
    NativeUI& ui = world.engine().platform().nativeUI();
    std::vector<TextInputEvent::Phase> first, second;
    auto a = ui.createTextField(160, 100, 200, 30);
    a->id = "a";
    a->setListener([&](const TextInputEvent& e) { first.push_back(e.phase); });
    auto b = ui.createTextField(160, 150, 200, 30);
    b->id = "b";
    b->setListener([&](const TextInputEvent& e) { second.push_back(e.phase); });

    a->setText("preset");  // the app's own change: no events
    a->setSecure(true);
    a->setPlaceholder("Password");
    world.platform().pump(30);
    // A listener is already attached, so an event caused by setText, setSecure or setPlaceholder
    // would have landed in this list.
    EXPECT_TRUE(first.empty());

    auto infos = world.platform().fields();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].text, "preset");
    EXPECT_TRUE(infos[0].secure);
    EXPECT_EQ(infos[0].placeholder, "Password");

    ASSERT_TRUE(world.platform().typeInto("a", "!"));
    ASSERT_TRUE(world.platform().typeInto("b", "x"));  // b takes the keyboard: a has ended
    world.platform().pump(30);
    using P = TextInputEvent::Phase;
    // One typed character gives one Editing, with Began ahead of it as the field takes the focus.
    // Ended comes from typing into b, which is why b itself has no Ended yet.
    EXPECT_EQ(first, (std::vector<P>{P::Began, P::Editing, P::Ended}));
    EXPECT_EQ(second, (std::vector<P>{P::Began, P::Editing}));
    EXPECT_EQ(a->text(), "preset!") << "typing adds at the cursor; focusing selected nothing";

    b->setVisible(false);
    EXPECT_FALSE(world.platform().typeInto("b", "y")) << "a hidden field cannot be typed into";
    b->remove();
    // Only a is left, and the id "b" no longer finds a field to submit.
    EXPECT_EQ(world.platform().fields().size(), 1u);
    EXPECT_FALSE(world.platform().submitField("b"));
}

// One address and whether openUrl should accept it.
struct UrlCase {
    const char* url;
    bool opens;
};

// Carries no state; it only gives the parameterised test its UrlCase.
class GtkOpenUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(GtkOpenUrl, OnlyWebMailAndPhoneAddressesGoToTheDesktop) {
    gtktest::GtkWorld world;  // launchUrls is off: an allowed address answers true unopened
    EXPECT_EQ(world.engine().platform().nativeUI().openUrl(GetParam().url), GetParam().opens);
    // Refused addresses are recorded too, so this line holds for the "file:" and "javascript:"
    // cases as well.
    EXPECT_EQ(world.platform().openedUrls().back(), GetParam().url);
}

// The upper-case "HTTPS" case requires that the scheme is matched without regard to case.
INSTANTIATE_TEST_SUITE_P(Schemes, GtkOpenUrl,
                         ::testing::Values(UrlCase{"http://127.0.0.1/page", true},
                                           UrlCase{"HTTPS://example.org", true},
                                           UrlCase{"mailto:support@wickora.example", true},
                                           UrlCase{"tel:+100", true}, UrlCase{"file:///etc/passwd", false},
                                           UrlCase{"javascript:alert(1)", false}));

}  // namespace

// The share stand-in: the post is shown with its picture and goes to the outbox on "Post" only.
TEST(GtkShare, PostWritesTheOutboxAndCancelWritesNothing) {
    gtktest::GtkWorld world;
    NativeUI& ui = world.engine().platform().nativeUI();
    const auto& dirs = world.engine().directories();
    // The picture is placed in the app's temporary folder because the request below names it by
    // file name and base directory, not by a full path.
    const auto picture = dirs.resolve("share.png", BaseDir::Temporary);
    ASSERT_TRUE(picture);
    std::filesystem::copy_file(std::filesystem::path(WICKORA_SOURCE_DIR) / "assets/images/bg.png", *picture);
    const auto outbox = world.dataDir() / "outbox";

    std::vector<bool> completed;
    // Builds a fresh request for each call, since showShare takes it by move; the result tells
    // whether a dialog was opened, while the outcome arrives later through onComplete.
    auto share = [&](const std::string& service) {
        ShareRequest r;
        r.service = service;
        r.message = "Oh! I lost";
        r.urls = {"https://store.test/wickora"};
        r.images = {{"share.png", BaseDir::Temporary}};
        r.onComplete = [&](bool done) { completed.push_back(done); };
        return ui.showShare(std::move(r));
    };
    ASSERT_TRUE(ui.canShowShare("facebook"));
    ASSERT_TRUE(share("facebook"));
    world.platform().pump(50);
    ASSERT_TRUE(world.platform().openAlert());
    EXPECT_EQ(world.platform().openAlert()->title, "Share on Facebook");
    // The dialog shows the link on a line of its own below the message, although the request
    // carries the two separately.
    EXPECT_EQ(world.platform().openAlert()->message, "Oh! I lost\nhttps://store.test/wickora");
    // Runs only when the variable names a folder, and before "Cancel" is pressed, while the dialog
    // is still on screen to be captured.
    if (const char* shots = std::getenv("WICKORA_SHOTS")) {
        const std::string cmd = "import -window root '" + (std::filesystem::path(shots) / "gtk-share-dialog.png").string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    EXPECT_TRUE(world.platform().pressAlertButton("Cancel"));
    // Completion may come from the loop after the press has returned, so the count is waited for
    // rather than read at once.
    ASSERT_TRUE(world.waitFor([&] { return completed.size() == 1; }));
    EXPECT_FALSE(completed[0]);
    EXPECT_FALSE(std::filesystem::exists(outbox / "post-1.json"));

    ASSERT_TRUE(share("twitter"));
    world.platform().pump(50);
    EXPECT_TRUE(world.platform().pressAlertButton("Post"));
    ASSERT_TRUE(world.waitFor([&] { return completed.size() == 2; }));
    EXPECT_TRUE(completed[1]);
    // This is the second dialog but the first post, and its file is numbered 1: the cancelled
    // share used up no number.
    std::ifstream in(outbox / "post-1.json");
    const auto post = nlohmann::json::parse(in, nullptr, false);
    EXPECT_EQ(post.value("service", ""), "twitter");
    // The stored message is the bare text, without the link that the dialog appended.
    EXPECT_EQ(post.value("message", ""), "Oh! I lost");
    // Must hold before the first entry is read below. That entry is a path relative to the outbox,
    // and equal sizes show that the whole picture was copied there.
    ASSERT_EQ(post.value("images", nlohmann::json::array()).size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(outbox / post["images"][0].get<std::string>()),
              std::filesystem::file_size(*picture));
}

TEST(GtkShare, SwitchedOffEveryServiceIsUnavailable) {
    gtktest::WorldOptions options;
    // Set before the world is built, because the options are handed to the platform factory in its
    // constructor.
    options.gtk.share = false;
    gtktest::GtkWorld world(options);
    NativeUI& ui = world.engine().platform().nativeUI();
    for (const char* service : {"facebook", "twitter", "mail"}) EXPECT_FALSE(ui.canShowShare(service)) << service;
    ShareRequest r;
    r.service = "facebook";
    // A caller that skips canShowShare is refused as well.
    EXPECT_FALSE(ui.showShare(std::move(r)));
    // Gives a dialog time to appear, so that finding none afterwards means something.
    world.platform().pump(50);
    EXPECT_FALSE(world.platform().openAlert());
}
