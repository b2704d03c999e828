// Native widgets on the real toolkit: alerts as dialogs, fields as entries, open URL.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "GtkWorld.h"

namespace {

using namespace tessel;

TEST(GtkAlerts, ClosingWithoutAButtonCancelsAndANewAlertReplacesTheOpenOne) {
    gtktest::GtkWorld world;
    NativeUI& ui = world.engine().platform().nativeUI();
    std::vector<std::pair<std::string, AlertEvent>> heard;
    auto listen = [&](std::string who) { return [&, who](const AlertEvent& e) { heard.emplace_back(who, e); }; };

    ui.showAlert("Wickora", "first", {"OK"}, listen("first"));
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

    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0].first, "first");
    EXPECT_EQ(heard[0].second.action, AlertEvent::Action::Cancelled);
    EXPECT_EQ(heard[1].first, "second");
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
    EXPECT_EQ(first, (std::vector<P>{P::Began, P::Editing, P::Ended}));
    EXPECT_EQ(second, (std::vector<P>{P::Began, P::Editing}));
    EXPECT_EQ(a->text(), "preset!") << "typing adds at the cursor; focusing selected nothing";

    b->setVisible(false);
    EXPECT_FALSE(world.platform().typeInto("b", "y")) << "a hidden field cannot be typed into";
    b->remove();
    EXPECT_EQ(world.platform().fields().size(), 1u);
    EXPECT_FALSE(world.platform().submitField("b"));
}

struct UrlCase {
    const char* url;
    bool opens;
};

class GtkOpenUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(GtkOpenUrl, OnlyWebMailAndPhoneAddressesGoToTheDesktop) {
    gtktest::GtkWorld world;  // launchUrls is off: an allowed address answers true unopened
    EXPECT_EQ(world.engine().platform().nativeUI().openUrl(GetParam().url), GetParam().opens);
    EXPECT_EQ(world.platform().openedUrls().back(), GetParam().url);
}

INSTANTIATE_TEST_SUITE_P(Schemes, GtkOpenUrl,
                         ::testing::Values(UrlCase{"http://127.0.0.1/page", true},
                                           UrlCase{"HTTPS://example.org", true},
                                           UrlCase{"mailto:support@wickora.example", true},
                                           UrlCase{"tel:+100", true}, UrlCase{"file:///etc/passwd", false},
                                           UrlCase{"javascript:alert(1)", false}));

}  // namespace
