// The web views' library is opened when the first web view is made, not at launch: the view
// then shows its page, and a library that cannot be opened is said, leaving a blank view.
#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "GtkWorld.h"
#include "support/LocalHttpServer.h"

namespace {

using namespace tessel;

const char* kWebKit = "libwebkit2gtk-4.1.so.0";

bool webKitLoaded() {
    void* h = ::dlopen(kWebKit, RTLD_LAZY | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

// The colour of one pixel of a PNG, as 0xRRGGBB, or -1.
long pixelAt(const std::filesystem::path& png, int x, int y) {
    GdkPixbuf* p = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
    if (!p) return -1;
    const guchar* px = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
    const long rgb = (long{px[0]} << 16) | (long{px[1]} << 8) | px[2];
    g_object_unref(p);
    return rgb;
}

// Runs in a process of its own (re-executed by the death test), so no earlier test has loaded
// WebKit already. Leaves with 0 when every step held, else says which did not.
[[noreturn]] void openThenShow() {
    auto fail = [](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        std::_Exit(1);
    };
    testsupport::LocalHttpServer server({{"/page.html", [](const std::string&) {
        return testsupport::HttpReply{200, "text/html",
                                      "<!doctype html><body style=\"margin:0;background:#ff00ff\"></body>"};
    }}});
    gtktest::GtkWorld world;
    if (!world.waitFor([&] { return world.platform().firstFrameMs() >= 0; })) fail("the window never drew");
    if (webKitLoaded()) fail("WebKit was loaded before any web view was made");

    auto& ui = world.engine().platform().nativeUI();
    const double w = world.engine().stage().contentWidth();
    auto web = ui.createWebView(w / 2, 300, w - 40, 200);  // 600x400 device pixels around (320, 600)
    if (!webKitLoaded()) fail("making a web view did not load WebKit");
    web->load(server.base() + "/page.html");

    // The web process paints on its own schedule: look until the page's colour is on screen.
    const auto shot = world.dataDir() / "web.png";
    long seen = -1;
    const bool shown = world.waitFor([&] {
        if (!world.platform().screenshot(shot.string())) return false;
        seen = pixelAt(shot, 320, 600);
        return seen == 0xff00ff;
    }, 20000);
    if (!shown) {
        std::fprintf(stderr, "the page never showed: the view's middle was #%06lx\n", seen);
        std::_Exit(1);
    }
    web->remove();
    std::_Exit(0);
}

TEST(GtkWebView, TheLibraryOpensWithTheFirstViewWhichShowsItsPage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(openThenShow(), testing::ExitedWithCode(0), "");
}

TEST(GtkWebView, ALibraryThatCannotBeOpenedIsSaidAndTheViewStaysBlank) {
    gtktest::WorldOptions o;
    o.gtk.webKitLibrary = "libwickora-no-such-webkit.so.0";
    gtktest::GtkWorld world(o);
    auto web = world.engine().platform().nativeUI().createWebView(160, 300, 280, 200);
    ASSERT_NE(web, nullptr);
    web->load("http://127.0.0.1:1/never.html");
    EXPECT_EQ(web->currentUrl(), "");
    EXPECT_TRUE(world.platform().webViews().empty());

    const auto lines = world.platform().logLines();
    const bool said = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("web view: WebKitGTK could not be loaded: ", 0) == 0 &&
               l.find("libwickora-no-such-webkit.so.0") != std::string::npos;
    });
    EXPECT_TRUE(said) << "no log line names the library that could not be opened";
    web->remove();
}

}  // namespace
