// Pictures: variants by scale, decoding, header probing, sprites, masks and picture paint.
#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <fstream>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "render/Picture.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

// Writes small pictures in flat colours or two-colour halves, draws them and compares pixels, so
// that a colour tells which file, frame or half reached the screen. A drawing test writes its
// files first, calls makeStage with a content size and a pixel size, adds objects in content units
// and renders; at() then reads the newest frame in screen pixels, hence the 2 * units of the mask
// and turn tests at scale 2. The probing tests put whole and cut files through the header probes,
// and through the decoder where the two must be told apart.
class RenderPictures : public RenderTest {};

// Fills the picture with one colour; the alpha of c is not used, as the rows hold three bytes a
// pixel. A failed ASSERT in here returns from this helper alone, so the calling test goes on and
// fails later for want of the file.
void writeJpeg(const std::filesystem::path& path, int w, int h, Rgba c) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_compress, which already reports its
    // own errors through cinfo.err.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set above; they also set a quality of
    // their own, so jpeg_set_quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    for (int x = 0; x < w; ++x) {
        row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(c.r);
        row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(c.g);
        row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(c.b);
    }
    // The same row is handed over h times. The library counts the rows, and jpeg_finish_compress
    // treats fewer than image_height as a fatal error.
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // Finishing writes out what the library still buffers, so it must come before fclose.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

// One row of the variant table. The 1x file is written in every case, so it has no flag; pixels /
// 10 is the content scale, for example 15 gives 1.5.
struct VariantCase {
    const char* name;
    int pixels;  // of a 10 x 10 content area
    bool with2x, with4x;
    Rgba expected;
};

// Each variant has its own colour, so one pixel names the file that was picked. The table fixes
// the switching points: 1.4 still takes 1x, 1.5 takes 2x and 3 takes 4x. Where the fitting file is
// missing another stands in: scale 4 without 4x falls back to the green 2x, and scale 2 with the
// 1x alone stays red.
TEST_F(RenderPictures, VariantIsChosenByScaleAndPresence) {
    const VariantCase cases[] = {
        {"1x at scale 1", 10, true, true, kRed},
        {"1x at scale 1.4", 14, true, true, kRed},
        {"2x at scale 1.5", 15, true, true, kGreen},
        {"2x at scale 2", 20, true, false, kGreen},
        {"1x at scale 2 without 2x", 20, false, false, kRed},
        {"2x at scale 4 without 4x", 40, true, false, kGreen},
        {"4x at scale 3", 30, true, true, kBlue},
        {"4x at scale 4 without 2x", 40, false, true, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so a 2x or 4x file left by the case before would be found by a
        // case that is meant to lack it.
        std::filesystem::remove_all(resource("pics"));
        writeFlatPicture(resource("pics/p.png"), 4, 4, kRed);
        if (c.with2x) writeFlatPicture(resource("pics/p@2x.png"), 8, 8, kGreen);
        if (c.with4x) writeFlatPicture(resource("pics/p@4x.png"), 16, 16, kBlue);
        Stage& stage = makeStage(10, 10, c.pixels, c.pixels);
        auto& img = stage.root().add<Image>(dirs_, "pics/p.png");
        EXPECT_EQ(img.width(), 4);  // natural size is the 1x file's
        img.setSize(10, 10);
        img.setPosition(5, 5);
        render();
        EXPECT_TRUE(near(at(c.pixels / 2, c.pixels / 2), c.expected));
        EXPECT_TRUE(near(at(0, 0), c.expected));  // stretched over the whole object
    }
}

// The same Image object is drawn twice and is not told of the change; the renderer has to notice
// the new file by itself. The explicit 10 x 10 size keeps the object over (5, 5) although the file
// shrinks from 8 to 6 pixels.
TEST_F(RenderPictures, APictureOverwrittenOnDiskIsReadAgain) {
    writeFlatPicture(dirs_.temporary / "capture.png", 8, 8, kRed);
    Stage& stage = makeStage(10, 10, 10, 10);
    auto& img = stage.root().add<Image>(dirs_, "capture.png", BaseDir::Temporary, 10, 10);
    img.setPosition(5, 5);
    render();
    EXPECT_TRUE(near(at(5, 5), kRed));
    writeFlatPicture(dirs_.temporary / "capture.png", 6, 6, kBlue);
    render();
    EXPECT_TRUE(near(at(5, 5), kBlue));
}

// With no extension in the name, the format has to come from the bytes. No size is given to the
// Image either, so it takes the 12 x 6 of the file, which puts (6, 3) at its centre.
TEST_F(RenderPictures, JpegPicturesDecodeAndProbe) {
    writeJpeg(dirs_.documents / "photo", 12, 6, Rgba{200, 40, 40, 255});  // cached downloads have no extension
    const ImageInfo info = probeImage((dirs_.documents / "photo").string());
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.pixelWidth, 12);
    EXPECT_EQ(info.pixelHeight, 6);
    Stage& stage = makeStage(12, 6, 12, 6);
    auto& img = stage.root().add<Image>(dirs_, "photo", BaseDir::Documents);
    img.setPosition(6, 3);
    render();
    // JPEG is lossy even for a flat colour, so the comparison allows a difference of 10.
    EXPECT_TRUE(near(at(6, 3), Rgba{200, 40, 40, 255}, 10));
    EXPECT_EQ(renderer_->lastError(), "");
}

TEST_F(RenderPictures, ProbeRefusesWhatIsNotADrawablePicture) {
    writeFlatPicture(resource("ok.png"), 7, 3, kRed);
    std::string png;
    {
        std::ifstream in(resource("ok.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The stream is a temporary, closed at the end of its statement, so the bytes are on disk
    // before the path is returned and probed.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(resource(name), std::ios::binary) << bytes;
        return resource(name).string();
    };
    const ImageInfo good = probeImage(resource("ok.png").string());
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.pixelWidth, 7);
    EXPECT_EQ(good.pixelHeight, 3);
    EXPECT_FALSE(probeImage(write("text.png", "just some text, not a picture")).ok);
    // A PNG keeps its width in bytes 16 to 19 and its height in 20 to 23, so a cut at 20 leaves a
    // width without a height.
    EXPECT_FALSE(probeImage(write("short.png", png.substr(0, 20))).ok);
    EXPECT_FALSE(probeImage(write("empty.png", "")).ok);
    EXPECT_FALSE(probeImage(write("jpeg-head-only", "\xFF\xD8\xFF\xE0")).ok);
    EXPECT_FALSE(probeImage(resource("missing.png").string()).ok);

    // A broken file shows nothing and says why, and the rest of the screen still draws.
    write("broken.png", png.substr(0, 40));
    writeFlatPicture(resource("pics/p.png"), 4, 4, kRed);
    Stage& stage = makeStage(10, 10, 10, 10);
    auto& broken = stage.root().add<Image>(dirs_, "broken.png", BaseDir::Resource, 10, 10);
    broken.setPosition(5, 5);
    // The good picture is added after the broken one and lies on its corner: it covers 8 to 10
    // both ways, the broken one 0 to 10. So (9, 9) shows that drawing went on after the failure,
    // and (3, 3) that the broken picture left the background alone.
    auto& fine = stage.root().add<Image>(dirs_, "pics/p.png", BaseDir::Resource, 2, 2);
    fine.setPosition(9, 9);
    render();
    EXPECT_TRUE(near(at(9, 9), kRed));
    EXPECT_TRUE(near(at(3, 3), kBlack));
    EXPECT_NE(renderer_->lastError(), "");
}

// The decoder checks the header of the bytes it has read: it must judge them as the file probe does,
// and decode only whole pictures.
TEST_F(RenderPictures, ProbeOfBytesReadAgreesWithTheFileProbe) {
    writeFlatPicture(resource("ok.png"), 7, 3, kRed);
    writeJpeg(resource("photo.jpg"), 12, 6, Rgba{200, 40, 40, 255});
    auto bytesOf = [&](const std::string& name) {
        std::ifstream in(resource(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string png = bytesOf("ok.png"), jpeg = bytesOf("photo.jpg");
    // Here ok is the verdict on the header, not on the whole picture: the PNG cut at 24 bytes has
    // its width and height and passes, though it cannot be decoded. The explicit length 6 in the
    // JPEG segment case keeps the zero byte, at which a plain C string would end.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"png", png, true},
        {"jpeg", jpeg, true},
        {"text", "just some text, not a picture", false},
        {"png cut in its header", png.substr(0, 20), false},
        // The header is whole, the colour type just past it: decoding must refuse, not read past the end.
        {"png ending with its height", png.substr(0, 24), true},
        {"png ending with its depth", png.substr(0, 25), true},
        {"empty", "", false},
        {"jpeg head only", "\xFF\xD8\xFF\xE0", false},
        {"jpeg segment longer than the file", std::string("\xFF\xD8\xFF\xE0\x40\x00", 6) + "JFIF", false},
        {"jpeg cut before its frame header", jpeg.substr(0, 30), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, so nothing but the bytes can decide. The file is cut to
        // nothing before each write, as a longer case may have left its tail, and closed at the
        // end of the statement, before the probe opens it.
        std::ofstream(resource("probed"), std::ios::binary | std::ios::trunc) << c.bytes;
        const ImageInfo file = probeImage(resource("probed").string());
        const ImageInfo bytes = probeImageBytes(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(file.ok, c.ok);
        EXPECT_EQ(bytes.ok, file.ok);
        // Sizes are compared for refused pictures too, so both probes must leave the same values
        // behind when they fail.
        EXPECT_EQ(bytes.pixelWidth, file.pixelWidth);
        EXPECT_EQ(bytes.pixelHeight, file.pixelHeight);
        std::string error;
        // The decoder must succeed for the two uncut files alone, which is stricter than ok.
        const bool whole = c.bytes == png || c.bytes == jpeg;
        EXPECT_EQ(static_cast<bool>(render::decodePicture(resource("probed").string(), error)), whole) << error;
    }
}

// A 2-frame sheet: frame 1 on the left, frame 2 on the right; the 2x sheet paints frame 2 blue.
void writeSheet(const std::filesystem::path& dir) {
    // Makes the painter for a sheet at k times the base size: with k = 2 the second frame starts
    // at x = 20 and is 20 wide. The inner lambda copies k and second because it is used after this
    // call has returned.
    auto sheet = [](int k, Rgba second) {
        return [k, second](cairo_t* cr) {
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_rectangle(cr, 0, 0, 10 * k, 10 * k);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, second.r / 255.0, second.g / 255.0, second.b / 255.0);
            cairo_rectangle(cr, 10 * k, 0, 10 * k, 10 * k);
            cairo_fill(cr);
        };
    };
    writePicture(dir / "sheet.png", 20, 10, sheet(1, kGreen));
    writePicture(dir / "sheet@2x.png", 40, 20, sheet(2, kBlue));
}

// The sheet is described once, in the pixels of the 1x file, and the same numbers must serve the
// 2x file: frame b at x = 10 is read from x = 20 there. Frame numbers start at 1, so setFrame(2)
// shows b, green from the 1x file and blue from the 2x one.
TEST_F(RenderPictures, SpriteShowsItsFrameFromTheSheetForTheScale) {
    writeSheet(dirs_.resource);
    auto sheet = std::make_shared<ImageSheet>();
    sheet->file = "sheet.png";
    sheet->width = 20;
    sheet->height = 10;
    sheet->frames = {{"a", 0, 0, 10, 10}, {"b", 10, 0, 10, 10}};
    for (int pixels : {10, 20}) {
        SCOPED_TRACE(pixels);
        Stage& stage = makeStage(10, 10, pixels, pixels);
        auto& sprite = stage.root().add<Sprite>(clock_, sheet, std::vector<SpriteSequence>{{"all", {1, 2}, 1000, 0}});
        sprite.setPosition(5, 5);
        sprite.setFrame(1);
        render();
        EXPECT_TRUE(near(at(pixels / 2, pixels / 2), kRed));
        // The last pixel of frame 1 touches frame 2 in the sheet, so filtering across the frame's
        // edge would tint it.
        EXPECT_TRUE(near(at(pixels - 1, pixels - 1), kRed));  // no bleeding from the next frame
        sprite.setFrame(2);
        render();
        EXPECT_TRUE(near(at(pixels / 2, pixels / 2), pixels == 10 ? kGreen : kBlue));
        EXPECT_TRUE(near(at(0, 0), pixels == 10 ? kGreen : kBlue));
    }
}

// A 20 x 20 grey mask: white on the left half, black on the right.
void writeHalfMask(const std::filesystem::path& path) {
    writePicture(path, 20, 20, [](cairo_t* cr) {
        // Black is painted over the whole picture first, so the right half is opaque black and
        // hides by its grey, not by being transparent.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, 10, 20);
        cairo_fill(cr);
    });
}

// The scales and the offset belong to the mask; the shown and hidden points are stage pixels.
struct MaskCase {
    const char* name;
    double xScale, yScale, x, y;
    int shownX, shownY, hiddenX, hiddenY;
};

// The square covers 20 to 80 and every tested point lies inside it, so a black pixel is the mask's
// doing. Unscaled, the 20 x 20 mask covers 40 to 60 with white up to 50; scaled by 2 it covers 30
// to 70, so (35, 50) appears. Moved right by 10 it covers 50 to 70, which shows (55, 50) and
// leaves (45, 50) outside.
TEST_F(RenderPictures, MaskShowsWhiteHidesBlackAndEverythingOutsideIt) {
    // A white 60 x 60 square centred at (50, 50), masked; content scale 1.
    const MaskCase cases[] = {
        {"as is", 1, 1, 0, 0, 45, 50, 55, 50},
        {"outside the mask hides", 1, 1, 0, 0, 45, 50, 45, 65},
        {"mask scaled up", 2, 2, 0, 0, 35, 50, 55, 50},
        {"mask scaled down", 0.5, 0.5, 0, 0, 47, 50, 42, 50},
        {"mask moved right", 1, 1, 10, 0, 55, 50, 45, 50},
    };
    writeHalfMask(resource("masks/half.png"));
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& group = stage.root().add<Group>();
    group.setPosition(50, 50);
    auto& square = group.add<Rect>(60, 60);
    square.setPosition(0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The group and stage stay the same through the cases, so each new mask must also replace
        // the one drawn in the frame before.
        group.setMask(Mask{"masks/half.png", BaseDir::Resource, c.xScale, c.yScale, c.x, c.y});
        render();
        EXPECT_TRUE(near(at(c.shownX, c.shownY), kWhite));
        EXPECT_TRUE(near(at(c.hiddenX, c.hiddenY), kBlack));
    }
}

TEST_F(RenderPictures, MaskMovesWithTheObjectAndCombinesWithAlpha) {
    writeHalfMask(resource("masks/half.png"));
    Stage& stage = makeStage(100, 100, 200, 200);  // scale 2: the 1x mask is stretched
    auto& square = stage.root().add<Rect>(60, 60);
    square.setPosition(30, 30);
    square.setMask(Mask{"masks/half.png"});
    square.setScale(2, 2);  // mask covers 40 x 40 units around (30, 30)
    square.setAlpha(0.5);
    render();
    // White at half alpha over black gives 127.5, so 128 with a little room for rounding. The mask
    // spans 10 to 50 units with white up to 30: x = 15 is shown, x = 45 falls in the black half
    // and y = 55 lies below the mask, though still on the square.
    EXPECT_TRUE(near(at(2 * 15, 2 * 30), Rgba{128, 128, 128, 255}, 4));
    EXPECT_TRUE(near(at(2 * 45, 2 * 30), kBlack));
    EXPECT_TRUE(near(at(2 * 30, 2 * 55), kBlack));
}

TEST_F(RenderPictures, LaterFramesFromCachedCopiesMatchTheFirst) {
    // From the second frame on, shrunk pictures and masks are drawn from copies made for the
    // screen size; they must land exactly where the first frame put them.
    writePicture(resource("photo.png"), 90, 90, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 0, 45, 90);
        cairo_fill(cr);
    });
    writeHalfMask(resource("masks/half.png"));
    Stage& stage = makeStage(100, 100, 200, 200);
    auto& photo = stage.root().add<Image>(dirs_, "photo.png", BaseDir::Resource, 30, 30);
    // At scale 2 the 90-pixel picture is shrunk to 60, and its left edge falls at (25.3 - 15) * 2
    // = 20.6 pixels, between two whole ones, where a copy placed with other rounding would show.
    photo.setPosition(25.3, 30);
    auto& masked = stage.root().add<Group>();
    masked.setPosition(70, 70);
    auto& inner = masked.add<Image>(dirs_, "photo.png", BaseDir::Resource, 40, 40);
    inner.setPosition(0, 0);
    masked.setMask(Mask{"masks/half.png", BaseDir::Resource, 1.5, 1.5, 2, 0});
    // Kept as a separate buffer, since at() reads the newest frame and the loop compares each
    // later one with this.
    const PixelBuffer first = render();
    for (int frame = 0; frame < 3; ++frame) {
        const PixelBuffer& later = render();
        // Counts pixels that are off by more than the tolerance of 40. The border between blue and
        // red in the first photo is 60 pixels high, so a shift by one whole pixel would already
        // pass the limit.
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (!near(pixelAt(first.data.data(), first.stride, x, y), at(x, y), 40)) ++differing;
        EXPECT_LT(differing, 40) << "frame " << frame + 2;  // edge pixels may round differently
        (void)later;
    }
    EXPECT_TRUE(near(at(2 * 20, 2 * 30), kBlue));
    EXPECT_TRUE(near(at(2 * 33, 2 * 30), kRed));
    // The mask is 20 * 1.5 = 30 units wide around x = 72, so it covers 57 to 87 and is white up to
    // 72: 62 is shown and 78 is hidden.
    EXPECT_TRUE(near(at(2 * 62, 2 * 70), kBlue));   // masked group: left half of the mask
    EXPECT_TRUE(near(at(2 * 78, 2 * 70), kBlack));  // right half of the mask hides
}

TEST_F(RenderPictures, TurnedPicturesAndMasksFollowTheTurn) {
    // Left half blue, right half red; a quarter turn clockwise puts blue on top.
    writePicture(resource("halves.png"), 40, 40, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 0, 20, 40);
        cairo_fill(cr);
    });
    writeHalfMask(resource("masks/half.png"));
    Stage& stage = makeStage(100, 100, 200, 200);
    auto& turned = stage.root().add<Image>(dirs_, "halves.png", BaseDir::Resource, 40, 40);
    turned.setPosition(25, 25);
    turned.setRotation(90);
    auto& masked = stage.root().add<Rect>(40, 40);
    masked.setPosition(75, 75);
    // Scaled by 2 the mask is 40 x 40, just the size of the square, so the black seen at the lower
    // point comes from its black half and not from its outside.
    masked.setMask(Mask{"masks/half.png", BaseDir::Resource, 2, 2, 0, 0});
    masked.setRotation(90);  // the shown half of the mask ends up on top
    // The second pass changes nothing on the stage: a repeated frame must give the same result as
    // the first.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        render();
        EXPECT_TRUE(near(at(2 * 25, 2 * 12), kBlue));
        EXPECT_TRUE(near(at(2 * 25, 2 * 38), kRed));
        EXPECT_TRUE(near(at(2 * 75, 2 * 62), kWhite));
        EXPECT_TRUE(near(at(2 * 75, 2 * 88), kBlack));
    }
}

TEST_F(RenderPictures, APictureTurnedBackAgainstItsParentsTurnIsDrawnAsAnUprightOne) {
    // A badge orbiting on a turning holder, turned back by as much: upright on screen, so laid on
    // whole pixels like any upright picture, not resampled through a turn that is not there.
    writePicture(resource("halves.png"), 40, 40, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 0, 0, 20, 40);
        cairo_fill(cr);
    });
    for (const double turn : {17.3, 33.7, 200.1}) {
        SCOPED_TRACE(turn);
        Stage& stage = makeStage(100, 100, 200, 200);
        auto& holder = stage.root().add<Group>();
        holder.setPosition(50, 50);
        holder.setRotation(turn);
        auto& orbiting = holder.add<Image>(dirs_, "halves.png", BaseDir::Resource, 30, 30);
        orbiting.setPosition(0, -20);
        orbiting.setRotation(-turn);
        orbiting.setScale(0.7, 0.7);
        // Copied, because the second render below replaces the frame it is compared with.
        const PixelBuffer turned = render();
        // The same picture placed upright where the turn put it.
        double x = 0, y = -20;
        // Turns x and y in place from the holder's units into content units, so it has to run
        // while the holder is still on the stage. For 17.3 degrees (0, -20) becomes about (55.9,
        // 30.9).
        holder.localToContent(x, y);
        holder.removeSelf();
        auto& upright = stage.root().add<Image>(dirs_, "halves.png", BaseDir::Resource, 30, 30);
        upright.setPosition(x, y);
        upright.setScale(0.7, 0.7);
        const PixelBuffer& reference = render();
        // No pixel may differ. The two turns cancel, but their sines and cosines can leave a tiny
        // remainder, which must not count as a turn.
        EXPECT_EQ(differingPixels(turned, reference), 0);
    }
}

// The fill is stretched over the rectangle: two pixels across 80 units give each 40, red from 10
// to 50 and blue from 50 to 90. The points are taken near the ends, away from the middle where the
// colours may blend, and (50, 20) lies above the rectangle.
TEST_F(RenderPictures, RectFilledWithAPicture) {
    writePicture(resource("two.png"), 2, 1, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 1, 0, 0);
        cairo_rectangle(cr, 0, 0, 1, 1);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_rectangle(cr, 1, 0, 1, 1);
        cairo_fill(cr);
    });
    Stage& stage = makeStage(100, 100, 100, 100);
    auto& rect = stage.root().add<Rect>(80, 40);
    rect.setPosition(50, 50);
    rect.setFill(ImagePaint{"two.png"});
    render();
    EXPECT_TRUE(near(at(15, 50), kRed));
    EXPECT_TRUE(near(at(85, 50), kBlue));
    EXPECT_TRUE(near(at(50, 20), kBlack));
}

}  // namespace
}  // namespace tessel::testing
