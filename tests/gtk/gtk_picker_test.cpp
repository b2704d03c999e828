// The simulator's pickers: the photo library is a file chooser offering PNG and JPEG files whose
// choice is copied into the app; the camera takes the picture it was given, or there is none.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "GtkWorld.h"

namespace {

using namespace tessel;

// Drives the picker service through a running GTK world and compares the file it copies with a
// fixture photo, byte for byte. pickPicture returns before there is an answer, so the tests keep
// the outcome in a Picked and let waitFor run the loop until it is heard. The library test has to
// reach into GTK for the open chooser, check its filter and answer it as a user would; the camera
// test has no dialog to answer and relies on the world's options instead.
const std::filesystem::path kPhoto = std::filesystem::path(WICKORA_SOURCE_DIR) / "tests/fixtures/pictures/photo.jpg";

// A file that cannot be opened gives an empty string rather than an error, so a missing copy shows
// up as a mismatch with the photo.
std::string bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The service hands out no chooser, so it is looked up among GTK's toplevel windows. Hidden ones
// are passed over, and nullptr means none is showing. The caller owns the list but not the widgets
// in it, hence only the list is freed.
GtkFileChooser* openChooser() {
    GtkFileChooser* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_FILE_CHOOSER(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_FILE_CHOOSER(w->data);
    g_list_free(windows);
    return found;
}

// heard tells an answer that has arrived from a default-constructed picture.
struct Picked {
    bool heard = false;
    PickedPicture picture;
};

TEST(GtkPickers, LibraryChooserOffersPicturesAndHandsTheChoiceOver) {
    // Each pass builds a world of its own, so the cancelled pass starts without the chooser or the
    // copied file of the accepted one.
    for (const bool accept : {true, false}) {
        gtktest::GtkWorld world;
        Picked picked;
        world.engine().platform().nativeUI().pickPicture(PictureSource::PhotoLibrary, "picked", [&](const PickedPicture& p) {
            picked = {true, p};
        });
        GtkFileChooser* chooser = nullptr;
        ASSERT_TRUE(world.waitFor([&] { return (chooser = openChooser()) != nullptr; }));
        GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
        ASSERT_NE(filter, nullptr);
        // The flags say which fields are filled in; file name and URI stay null because they are
        // not flagged.
        GtkFileFilterInfo jpeg{static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE),
                               nullptr, nullptr, "photo.jpg", "image/jpeg"};
        GtkFileFilterInfo text{static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE),
                               nullptr, nullptr, "notes.txt", "text/plain"};
        EXPECT_TRUE(gtk_file_filter_filter(filter, &jpeg));
        EXPECT_FALSE(gtk_file_filter_filter(filter, &text));
        if (accept) {
            ASSERT_TRUE(gtk_file_chooser_set_filename(chooser, kPhoto.c_str()));
            // The chooser selects the file once it has read the folder.
            ASSERT_TRUE(world.waitFor([&] {
                // The name is null while nothing is selected and is otherwise a fresh string to be
                // freed; g_free accepts null too.
                gchar* name = gtk_file_chooser_get_filename(chooser);
                const bool selected = name && kPhoto == name;
                g_free(name);
                return selected;
            }));
        }
        // Emitting the response stands in for pressing the dialog's button.
        gtk_dialog_response(GTK_DIALOG(chooser), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
        ASSERT_TRUE(world.waitFor([&] { return picked.heard; }));
        if (!accept) {
            EXPECT_EQ(picked.picture.outcome, PickedPicture::Outcome::Cancelled);
            continue;
        }
        EXPECT_EQ(picked.picture.outcome, PickedPicture::Outcome::Picked) << picked.picture.error;
        // The answer names the copy relative to the app's temporary directory.
        EXPECT_EQ(bytesOf(world.engine().directories().temporary / picked.picture.file), bytesOf(kPhoto));
        EXPECT_EQ(openChooser(), nullptr) << "the chooser is gone once answered";
    }
}

TEST(GtkPickers, CameraTakesItsPictureOrThereIsNone) {
    {
        gtktest::GtkWorld world;
        EXPECT_FALSE(world.engine().platform().nativeUI().hasCamera());
    }
    gtktest::WorldOptions options;
    options.gtk.cameraPicture = kPhoto;
    gtktest::GtkWorld world(options);
    auto& ui = world.engine().platform().nativeUI();
    ASSERT_TRUE(ui.hasCamera());
    Picked picked;
    ui.pickPicture(PictureSource::Camera, "shot", [&](const PickedPicture& p) { picked = {true, p}; });
    EXPECT_FALSE(picked.heard) << "answers later, never from inside the call";
    ASSERT_TRUE(world.waitFor([&] { return picked.heard; }));
    EXPECT_EQ(picked.picture.outcome, PickedPicture::Outcome::Picked);
    // The copy carries exactly the name passed to pickPicture.
    EXPECT_EQ(bytesOf(world.engine().directories().temporary / "shot"), bytesOf(kPhoto));
}

}  // namespace
