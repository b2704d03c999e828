// Picture editing: the pickers' answers (a photo, nothing, no picture, too large, no camera),
// the crop screen's gestures and the picture it writes, and the avatar list.
#include <cairo/cairo.h>  // the engine links Cairo; the test reads the written picture back

#include "Crop.h"
#include "signup_fixture.h"

namespace wickora::test {
namespace {

struct Rgb {
    int r, g, b;
};

// The colour of a pixel of a PNG file, and its size.
struct Png {
    // Cairo hands back a surface in an error state, not a null pointer, when the file cannot be
    // read. So ok() has to be asked before the size or a pixel, and the destructor may destroy the
    // surface either way.
    explicit Png(const std::filesystem::path& p) : s(cairo_image_surface_create_from_png(p.c_str())) {}
    ~Png() { cairo_surface_destroy(s); }
    // A copy would hold the same surface and destroy it a second time.
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(s); }
    int height() const { return cairo_image_surface_get_height(s); }
    // Rows lie a stride apart, which may be more than width times 4 bytes. A pixel is one 32-bit
    // number with blue in the lowest byte: 0xFFC8102E gives (200, 16, 46). x and y must lie inside
    // the picture.
    Rgb at(int x, int y) const {
        const auto* row = cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    }
    cairo_surface_t* s;
};

::testing::AssertionResult near(Rgb got, Rgb want) {
    // Each channel may be off by up to 16, since the photo is a JPEG that has been scaled and
    // turned. Against kShirt a red of 216 passes and 217 fails.
    auto off = [](int a, int b) { return std::abs(a - b) > 16; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b))
        return ::testing::AssertionFailure() << "(" << got.r << "," << got.g << "," << got.b << ") expected (" << want.r << ","
                                             << want.g << "," << want.b << ")";
    return ::testing::AssertionSuccess();
}

// kFace and kShirt are the colours the crop test expects from photo.jpg, so they have to change
// together with that fixture.
constexpr Rgb kWhite{255, 255, 255}, kFace{224, 176, 128}, kShirt{200, 16, 46};

// Opens the crop screen the way a player does, through the gallery choice, so each test starts
// with the photo already in the frame.
struct CropScreen : SignupHarness {
    CropScreen() {
        // The answer must be set before choose(), which asks the picker for it.
        platform().setPickerAnswer(tessel::PictureSource::PhotoLibrary, fixturePicture("photo.jpg"));
        picture().choose("Gallery");
        advance(500);
    }
    // Null when no overlay is open or when it is of another kind; photo() dereferences the result
    // and so needs the crop screen to be open.
    Crop* crop() { return dynamic_cast<Crop*>(app->engine.scenes().overlay()); }
    tessel::DisplayObject& photo() { return *crop()->picture(); }
    // Coordinates are content units, and the finger number keeps the two touches of a pinch apart.
    // Time advances after each event, so they arrive one after the other.
    void touch(int finger, tessel::TouchPhase phase, double x, double y) {
        app->engine.stage().touchContent(finger, phase, x, y);
        advance(20);
    }
    // Content units per pixel of the written picture.
    double pixelsPerUnit() { return app->engine.stage().area().scale(); }
};

TEST(CropScreen, PhotoStartsFittedIntoTheSquare) {
    CropScreen h;
    ASSERT_NE(h.crop(), nullptr) << "the gallery's photo opens the crop screen";
    EXPECT_FALSE(h.fieldVisible("username")) << "the form's fields stay out of the way";
    // The photo is 480 wide and the square 320, hence a scale of two thirds; an x of 0 means
    // centred.
    EXPECT_DOUBLE_EQ(h.photo().xScale(), 320.0 / 480);
    EXPECT_DOUBLE_EQ(h.photo().x(), 0);
}

TEST(CropScreen, PinchZoomsOneFingerMovesAndALiftEndsTheGesture) {
    CropScreen h;
    const double cx = h.app->_w, cy = h.app->_h, s0 = h.photo().xScale();
    // The fingers start 60 units apart, are 90 apart after the first move and 120 after the
    // second. The scale follows the distance compared with the start: 120 / 60 = 2.
    h.touch(0, tessel::TouchPhase::Began, cx - 30, cy);
    h.touch(1, tessel::TouchPhase::Began, cx + 30, cy);
    h.touch(0, tessel::TouchPhase::Moved, cx - 60, cy);
    h.touch(1, tessel::TouchPhase::Moved, cx + 60, cy);
    EXPECT_NEAR(h.photo().xScale(), 2 * s0, 1e-9) << "twice the distance, twice the scale";
    EXPECT_DOUBLE_EQ(h.photo().yScale(), h.photo().xScale());

    // One finger lifts: the other one does not move the picture until it is put down again.
    h.touch(1, tessel::TouchPhase::Ended, cx + 60, cy);
    // The remaining finger travels from cx - 60 to cx + 40. Were it taken for a drag, x would no
    // longer be 0.
    h.touch(0, tessel::TouchPhase::Moved, cx + 40, cy + 40);
    EXPECT_DOUBLE_EQ(h.photo().x(), 0);
    EXPECT_NEAR(h.photo().xScale(), 2 * s0, 1e-9);
    h.touch(0, tessel::TouchPhase::Ended, cx + 40, cy + 40);

    // A new touch starts a drag. The photo moves by the finger's own distance, 25 and -10,
    // although it is now shown at twice its starting scale.
    h.touch(0, tessel::TouchPhase::Began, cx, cy);
    h.touch(0, tessel::TouchPhase::Moved, cx + 25, cy - 10);
    h.touch(0, tessel::TouchPhase::Ended, cx + 25, cy - 10);
    EXPECT_DOUBLE_EQ(h.photo().x(), 25);
    EXPECT_DOUBLE_EQ(h.photo().y(), -10);
}

TEST(CropScreen, RotateTurnsByNinetyDegreesEachTime) {
    CropScreen h;
    ASSERT_TRUE(h.run("tap id=Rotate"));
    EXPECT_DOUBLE_EQ(h.photo().rotation(), 90);
    // The second tap shows that a turn is added to the present angle and does not set it to 90.
    ASSERT_TRUE(h.run("tap id=Rotate"));
    EXPECT_DOUBLE_EQ(h.photo().rotation(), 180);
}

TEST(CropScreen, CropWritesTheSquareUnderTheFrameWithWhiteWhereNoPhotoIs) {
    CropScreen h;
    // Turned upside down and moved 100 to the right: the square's left strip is bare.
    ASSERT_TRUE(h.run("tap id=Rotate"));
    ASSERT_TRUE(h.run("tap id=Rotate"));
    // The fitted photo is 320 by 240. Moved 100 to the right, it covers 100 to 420 across and 40
    // to 280 down in the square's coordinates, so its centre is at (260, 160). The points checked
    // below follow from these numbers.
    h.touch(0, tessel::TouchPhase::Began, h.app->_w, h.app->_h);
    h.touch(0, tessel::TouchPhase::Moved, h.app->_w + 100, h.app->_h);
    h.touch(0, tessel::TouchPhase::Ended, h.app->_w + 100, h.app->_h);
    ASSERT_TRUE(h.run("tap id=Crop"));
    h.advance(300);
    EXPECT_EQ(h.app->engine.scenes().overlay(), nullptr);
    EXPECT_EQ(h.app->_isFromCrop, "Crop");
    EXPECT_EQ(h.app->_isFromCropCounter, 1);

    Png saved(h.documents("temporaryPicture.png"));
    ASSERT_TRUE(saved.ok());
    // The file is measured in pixels, the gestures in content units. k converts between them, so
    // the checks hold for any screen scale.
    const double k = h.pixelsPerUnit();
    EXPECT_EQ(saved.width(), static_cast<int>(320 * k));
    EXPECT_EQ(saved.height(), static_cast<int>(320 * k));
    auto at = [&](double ux, double uy) { return saved.at(static_cast<int>(ux * k), static_cast<int>(uy * k)); };
    EXPECT_TRUE(near(at(50, 160), kWhite)) << "left of the moved photo";
    EXPECT_TRUE(near(at(260, 20), kWhite)) << "above the photo, which is 240 high";
    // The photo's centre now lies 100 right of the square's: the face (turned) is there.
    EXPECT_TRUE(near(at(260, 170), kFace));
    // Upside down, the shirt is above the face.
    EXPECT_TRUE(near(at(260, 90), kShirt));

    // Back in the form the new picture is the choice, and it is shown.
    h.advance(300);
    // A result of 1 goes with a newly chosen picture; the tests where nothing has been chosen
    // expect 2.
    EXPECT_EQ(h.picture().checkForImageNumber(), 1);
    EXPECT_TRUE(h.fieldVisible("username"));
}

TEST(CropScreen, CrossLeavesThePictureAsItWas) {
    CropScreen h;
    ASSERT_TRUE(h.run("tap id=Cross"));
    h.advance(300);
    EXPECT_EQ(h.app->_isFromCrop, "Cross");
    EXPECT_EQ(h.app->_isFromCropCounter, 0);
    EXPECT_EQ(h.picture().checkForImageNumber(), 2);
    EXPECT_TRUE(h.fieldVisible("username"));
}

// The same empty answer means two things: from the gallery it is a cancelled choice and passes
// silently, from the camera it raises the no-camera alert. An empty alert text in a row stands for
// no alert.
TEST(PicturePickers, WhatThePickerHandsOverDecides) {
    struct Case {
        std::string button;
        std::optional<std::string> file;  // the picker's answer; nothing: cancelled or no camera
        std::string alert;
        bool crops;
    };
    const std::vector<Case> cases{
        {"Gallery", "photo.jpg", "", true},
        {"Gallery", std::nullopt, "", false},
        {"Gallery", "not-a-picture.jpg", DisplayPicture::kNotAPicture, false},
        {"Gallery", "too-wide.jpg", DisplayPicture::kTooLarge, false},
        {"Camera", "photo.jpg", "", true},
        {"Camera", std::nullopt, DisplayPicture::kNoCamera, false},
    };
    for (const auto& c : cases) {
        // A new harness for each row, so that no overlay or alert is carried over from the row
        // before.
        SignupHarness h;
        const auto source = c.button == "Camera" ? tessel::PictureSource::Camera : tessel::PictureSource::PhotoLibrary;
        h.platform().setPickerAnswer(source, c.file ? std::optional(fixturePicture(*c.file)) : std::nullopt);
        h.picture().choose(c.button);
        h.advance(500);
        const std::string label = c.button + " " + c.file.value_or("-");
        EXPECT_EQ(h.alertText(), c.alert) << label;
        EXPECT_EQ(dynamic_cast<Crop*>(h.app->engine.scenes().overlay()) != nullptr, c.crops) << label;
        // Still 2 even where the crop screen opened: a photo counts as chosen once it has been
        // cropped, not when it is picked.
        EXPECT_EQ(h.picture().checkForImageNumber(), 2) << label;
    }
}

TEST(PicturePanel, CancelBringsTheFieldsBackAndThePictureReactsAgain) {
    SignupHarness h;
    ASSERT_TRUE(h.run("tap id=picture"));
    h.advance(400);
    EXPECT_TRUE(h.run("expect \"Choose From Gallery\""));
    EXPECT_FALSE(h.fieldVisible("username"));
    ASSERT_TRUE(h.run("tap \"Cancel\""));
    h.advance(400);
    EXPECT_TRUE(h.fieldVisible("username"));
    // The second tap is the point of the test: cancelling must make the picture react to touches
    // again as well as close the panel.
    ASSERT_TRUE(h.run("tap id=picture"));
    h.advance(400);
    EXPECT_TRUE(h.run("expect \"Take Picture\""));
}

TEST(AvatarList, ChosenAvatarIsCopiedAndShownAfterTheListCloses) {
    SignupHarness h;
    h.chooseAvatar(14);
    EXPECT_EQ(h.app->engine.scenes().overlay(), nullptr);
    EXPECT_FALSE(h.app->activityIndicator.isPlaying);
    // The avatar is copied byte for byte, not drawn and encoded again, so the files can be
    // compared directly.
    EXPECT_EQ(fileBytes(h.documents("temporaryPicture.png")),
              fileBytes(std::filesystem::path(WICKORA_SOURCE_DIR) / avatarResource(14)));
    EXPECT_EQ(h.picture().checkForImageNumber(), 1);
    EXPECT_TRUE(h.fieldVisible("username"));

    // The list's back button leaves the choice as it was.
    h.picture().choose("chooseAvatar");
    h.advance(300);
    // The back button is tapped by its position in content units, so moving it means changing
    // these numbers here and in the other tests that leave by it.
    ASSERT_TRUE(h.run("tap-at 29.6 18.5"));
    h.advance(300);
    EXPECT_EQ(h.app->engine.scenes().overlay(), nullptr);
    // The 1 comes from avatar 14 chosen above; closing the list by its back button adds nothing.
    EXPECT_EQ(h.app->_isFromCropCounter, 1);
    EXPECT_EQ(h.picture().checkForImageNumber(), 1);
}

TEST(AvatarList, LeavingTheFormDeletesEveryPictureItMade) {
    SignupHarness h;
    h.chooseAvatar(2);
    h.chooseAvatar(5);
    // The second choice goes into a file of its own. It must be seen to exist first, or its
    // absence after leaving the form would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(h.documents("temporaryPicture2.png")));
    ASSERT_TRUE(h.run("tap-at 29.6 18.5"));
    h.advance(400);
    EXPECT_EQ(h.scene(), "LoginScene");
    for (const char* name : {"temporaryPicture.png", "temporaryPicture2.png", kUserPicture})
        EXPECT_FALSE(std::filesystem::exists(h.documents(name))) << name;
    EXPECT_FALSE(h.app->_isFromCrop.has_value());
}

}  // namespace
}  // namespace wickora::test
