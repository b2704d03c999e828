// Palette pictures and sprite sheets read row by row: every frame drawn from a palette sheet,
// band after band, is the frame drawn from the same pixels decoded whole; palette pictures look as
// they did through Cairo's reader; a sheet broken further down draws its first frames and then
// says why it stops.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/Image.h"
#include "display/Shapes.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

struct Pixel {
    unsigned char r = 0, g = 0, b = 0, a = 255;
};

struct PaletteOptions {
    int bitDepth = 8;
    bool interlaced = false;
    bool withTransparency = true;  // a tRNS chunk as long as the palette
    std::size_t idatBytes = 8192;  // split into several IDAT chunks, as encoders do
};

// Writes an indexed PNG; indices past the palette are written as given (libpng reads them black).
void writePalettePng(const std::filesystem::path& path, int w, int h, const std::vector<Pixel>& palette,
                     const std::vector<unsigned char>& indices, const PaletteOptions& o) {
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_buffer_size(png, o.idatBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), o.bitDepth, PNG_COLOR_TYPE_PALETTE,
                 o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    std::vector<png_byte> alpha;
    for (const Pixel& p : palette) {
        if (colours.size() == (1u << o.bitDepth)) break;  // as many as the depth can index
        colours.push_back({p.r, p.g, p.b});
        alpha.push_back(p.a);
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (o.withTransparency) png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_write_info(png, info);
    png_set_benign_errors(png, 1);  // lets indices past the palette be written
    if (o.bitDepth < 8) png_set_packing(png);
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(const_cast<png_bytep>(indices.data() + static_cast<std::ptrdiff_t>(y) * w));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Writes the same pixels as a plain RGBA PNG, which is read whole as before.
void writeRgbaPng(const std::filesystem::path& path, int w, int h, const std::vector<Pixel>& pixels) {
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, reinterpret_cast<png_const_bytep>(pixels.data() + static_cast<std::ptrdiff_t>(y) * w));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Reads any PNG as RGBA with libpng's own expansion, the reference for what a palette means.
std::vector<Pixel> readAsRgba(const std::filesystem::path& path, int& w, int& h) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    w = static_cast<int>(png_get_image_width(png, info));
    h = static_cast<int>(png_get_image_height(png, info));
    std::vector<Pixel> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(reinterpret_cast<png_bytep>(pixels.data() + static_cast<std::ptrdiff_t>(y) * w));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return pixels;
}

// 40 colours of every kind of alpha: clear, faint, half, opaque.
std::vector<Pixel> testPalette() {
    std::vector<Pixel> p;
    for (int i = 0; i < 40; ++i)
        p.push_back({static_cast<unsigned char>(i * 37 % 256), static_cast<unsigned char>(255 - i * 11),
                     static_cast<unsigned char>(i * 93 % 256),
                     static_cast<unsigned char>(i % 4 == 0 ? 0 : i % 4 == 1 ? 3 + i : i % 4 == 2 ? 128 + i : 255)});
    return p;
}

// A cols x rows sheet of square frames, `side` pixels each with a 2-pixel gap, every frame its own
// pattern of the palette.
std::vector<unsigned char> sheetIndices(int cols, int rows, int side, int colours, int& w, int& h) {
    w = cols * (side + 2);
    h = rows * (side + 2);
    std::vector<unsigned char> idx(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int frame = (y / (side + 2)) * cols + x / (side + 2);
            const int fx = x % (side + 2), fy = y % (side + 2);
            if (fx < side && fy < side)
                idx[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>((frame * 7 + fx * 3 + fy * 5 + fx * fy) % colours);
        }
    return idx;
}

std::vector<Pixel> expanded(const std::vector<Pixel>& palette, const std::vector<unsigned char>& indices, bool withAlpha) {
    std::vector<Pixel> out;
    for (unsigned char i : indices) {
        Pixel p = i < palette.size() ? palette[i] : Pixel{0, 0, 0, 255};
        if (!withAlpha) p.a = 255;
        out.push_back(p);
    }
    return out;
}

// Two stages side by side in time: one draws the palette sheet, the other the same pixels as RGBA.
class RenderSheets : public RenderTest {
protected:
    struct Side {
        std::unique_ptr<Stage> stage;
        std::unique_ptr<Renderer> renderer;
        PixelBuffer frame;
    };
    Side side(double w, double h, int pw, int ph) {
        Side s;
        s.stage = std::make_unique<Stage>(runtime_, ContentArea{w, h, pw, ph}, dirs_);
        s.renderer = std::make_unique<Renderer>(dirs_);
        return s;
    }
    static void draw(Side& s) { s.renderer->renderStage(*s.stage, s.frame); }
};

struct SheetCase {
    const char* name;
    int pixels;            // of a 40 x 40 content area
    double spriteScale, rotation, alpha;
    double sheetWidthBy;   // the JSON's sheet width over the 1x picture's (not 1: frames off the pixel grid)
};

TEST_F(RenderSheets, EveryFrameAcrossTheBandsIsTheFrameOfTheSheetDecodedWhole) {
    const SheetCase cases[] = {
        {"pixel for pixel at 2x", 80, 1, 0, 1, 1},
        {"pixel for pixel at 1x", 40, 1, 0, 1, 1},
        {"shrunk, the small spinner", 80, 0.5, 0, 1, 1},
        {"enlarged", 80, 1.7, 0, 1, 1},
        {"turned and faded", 80, 1, 30, 0.6, 1},
        {"frames off the pixel grid", 80, 1, 0, 1, 1.5},
    };
    // 4 x 5 frames of 10 units; the @2x sheet holds them at 20 pixels.
    const auto palette = testPalette();
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const auto indices1 = sheetIndices(4, 5, 10, 40, w1, h1);
    const auto indices2 = sheetIndices(4, 5, 20, 40, w2, h2);
    writePalettePng(resource("sheets/indexed.png"), w1, h1, palette, indices1, {});
    writePalettePng(resource("sheets/indexed@2x.png"), w2, h2, palette, indices2, {.idatBytes = 256});
    writeRgbaPng(resource("sheets/whole.png"), w1, h1, expanded(palette, indices1, true));
    writeRgbaPng(resource("sheets/whole@2x.png"), w2, h2, expanded(palette, indices2, true));
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheetOf = [&](const char* file) {
            auto sheet = std::make_shared<ImageSheet>();
            sheet->file = file;
            sheet->width = w1 * c.sheetWidthBy;
            sheet->height = h1;
            for (int n = 0; n < 20; ++n) sheet->frames.push_back({std::to_string(n), (n % 4) * 12.0, (n / 4) * 12.0, 10, 10});
            return sheet;
        };
        // Played down a column and back up, as the spinner's frames jump between rows.
        const std::vector<int> order = {1, 5, 9, 13, 17, 2, 6, 10, 14, 18, 20, 16, 12, 8, 4, 1};
        Side indexed = side(40, 40, c.pixels, c.pixels), whole = side(40, 40, c.pixels, c.pixels);
        for (Side* s : {&indexed, &whole}) {
            auto& sprite = s->stage->root().add<Sprite>(clock_, sheetOf(s == &indexed ? "sheets/indexed.png" : "sheets/whole.png"),
                                                        std::vector<SpriteSequence>{{"turn", order, 100.0 * order.size(), 0}});
            sprite.setPosition(20.3, 19.6);
            sprite.setScale(c.spriteScale, c.spriteScale);
            sprite.setRotation(c.rotation);
            sprite.setAlpha(c.alpha);
            sprite.play();
        }
        for (std::size_t step = 0; step < order.size(); ++step) {
            draw(indexed);
            draw(whole);
            ASSERT_EQ(indexed.renderer->lastError(), "");
            ASSERT_EQ(whole.renderer->lastError(), "");
            EXPECT_EQ(differingPixels(indexed.frame, whole.frame), 0) << "frame " << order[step];
            clock_.advanceTo(clock_.nowMs() + 100);
        }
    }
}

struct PictureCase {
    const char* name;
    PaletteOptions options;
    int colours;  // indices used: past the palette's 40 some are out of it
};

TEST_F(RenderSheets, PalettePicturesLookAsTheSamePixelsReadWhole) {
    const PictureCase cases[] = {
        {"8 bits with translucent colours", {}, 40},
        {"opaque palette", {.withTransparency = false}, 40},
        {"4 bits", {.bitDepth = 4}, 16},
        {"2 bits", {.bitDepth = 2}, 4},
        {"1 bit", {.bitDepth = 1}, 2},
        {"translucent colours listed but none used", {}, 1},
        {"indices past the palette", {}, 60},
        {"interlaced", {.interlaced = true}, 40},
    };
    auto palette = testPalette();
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto used = palette;
        if (c.colours == 1) used[0].a = 255;  // only index 0 is drawn: make it opaque
        int w = 0, h = 0;
        auto indices = sheetIndices(3, 2, 13, c.colours, w, h);
        if (c.colours == 1) std::fill(indices.begin(), indices.end(), 0);
        const std::string stem = std::string("pictures/") + std::to_string(&c - cases);
        writePalettePng(resource(stem + "p.png"), w, h, used, indices, c.options);
        writeRgbaPng(resource(stem + "w.png"), w, h, expanded(used, indices, c.options.withTransparency));
        // Laid pixel for pixel, resampled to a drawn size, and as a mask.
        for (const auto& [cw, scale] : {std::pair{45.0, 1.0}, std::pair{31.0, 1.0}, std::pair{45.0, 2.0}}) {
            Side indexed = side(60, 60, static_cast<int>(60 * scale), static_cast<int>(60 * scale));
            Side whole = side(60, 60, static_cast<int>(60 * scale), static_cast<int>(60 * scale));
            for (Side* s : {&indexed, &whole}) {
                const std::string file = stem + (s == &indexed ? "p.png" : "w.png");
                auto& img = s->stage->root().add<Image>(dirs_, file, BaseDir::Resource, cw, cw * h / w);
                img.setPosition(30, 20);
                auto& masked = s->stage->root().add<Rect>(40, 20);
                masked.setFill(Color{0.1, 0.7, 0.3, 1});
                masked.setPosition(30, 48);
                masked.setMask(Mask{file, BaseDir::Resource, 1, 1, 0, 0});
            }
            draw(indexed);
            draw(whole);
            ASSERT_EQ(indexed.renderer->lastError(), "");
            EXPECT_EQ(differingPixels(indexed.frame, whole.frame), 0) << cw << " units at scale " << scale;
        }
    }
}

TEST_F(RenderSheets, TheRealSpinnerSheetAndBackgroundDrawAsReadWhole) {
    // The shipped pictures: every row of the spinner's @2x sheet, and the background at the screen size.
    const std::filesystem::path assets = std::filesystem::path(WICKORA_SOURCE_DIR) / "assets";
    for (const char* name : {"sprites/indicator", "images/bg"}) {
        std::filesystem::create_directories(resource(name).parent_path());
        std::filesystem::copy_file(assets / (std::string(name) + "@2x.png"), resource(std::string(name) + "@2x.png"),
                                   std::filesystem::copy_options::overwrite_existing);
        int w = 0, h = 0;
        const auto pixels = readAsRgba(assets / (std::string(name) + "@2x.png"), w, h);
        ASSERT_FALSE(pixels.empty()) << name;
        writeRgbaPng(resource(std::string(name) + "-whole@2x.png"), w, h, pixels);
    }
    std::filesystem::copy_file(assets / "sprites/indicator.json", resource("sprites/indicator.json"));
    const auto sheet = loadImageSheet(dirs_, "sprites/indicator.png", "sprites/indicator.json");
    Side indexed = side(320, 568, 640, 1136), whole = side(320, 568, 640, 1136);
    std::vector<Sprite*> sprites;
    for (Side* s : {&indexed, &whole}) {
        const std::string suffix = s == &indexed ? "" : "-whole";
        auto& bg = s->stage->root().add<Image>(dirs_, "images/bg" + suffix + ".png", BaseDir::Resource, 320, 568);
        bg.setPosition(160, 284);
        auto own = std::make_shared<ImageSheet>(sheet);
        own->file = "sprites/indicator" + suffix + ".png";
        // One frame of each row of the sheet, then the same frames shrunk as the small spinner.
        std::vector<int> frames;
        for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "88", "45", "1"}) frames.push_back(own->frameIndex(n));
        auto& sprite = s->stage->root().add<Sprite>(clock_, own, std::vector<SpriteSequence>{{"rows", frames, 1200, 0}});
        sprite.setPosition(160, 284);
        sprite.play();
        sprites.push_back(&sprite);
    }
    for (int step = 0; step < 24; ++step) {
        if (step == 12)
            for (Sprite* s : sprites) s->setScale(0.5, 0.5);
        draw(indexed);
        draw(whole);
        ASSERT_EQ(indexed.renderer->lastError(), "");
        EXPECT_EQ(differingPixels(indexed.frame, whole.frame), 0) << "step " << step;
        clock_.advanceTo(clock_.nowMs() + 100);
    }
}

TEST_F(RenderSheets, ASheetBrokenFurtherDownDrawsItsFirstFramesThenSaysWhy) {
    const auto palette = testPalette();
    int w = 0, h = 0;
    const auto indices = sheetIndices(2, 6, 40, 40, w, h);
    const auto file = resource("sheets/broken.png");
    writePalettePng(file, w, h, palette, indices, {.idatBytes = 200});
    writeRgbaPng(resource("sheets/good.png"), w, h, expanded(palette, indices, true));
    {
        // A byte two thirds into the file spoilt: its chunk's checksum no longer matches.
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        bytes[bytes.size() * 2 / 3] ^= 0x5A;
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto sheetOf = [&](const char* name) {
        auto sheet = std::make_shared<ImageSheet>();
        sheet->file = name;
        sheet->width = w;
        sheet->height = h;
        for (int n = 0; n < 12; ++n) sheet->frames.push_back({std::to_string(n), (n % 2) * 42.0, (n / 2) * 42.0, 40, 40});
        return sheet;
    };
    Side broken = side(50, 50, 50, 50), good = side(50, 50, 50, 50);
    for (Side* s : {&broken, &good}) {
        auto& sprite = s->stage->root().add<Sprite>(clock_, sheetOf(s == &broken ? "sheets/broken.png" : "sheets/good.png"),
                                                    std::vector<SpriteSequence>{{"down", {1, 12}, 200, 0}});
        sprite.setPosition(25, 25);
        sprite.play();
    }
    draw(broken);
    draw(good);
    EXPECT_EQ(broken.renderer->lastError(), "");
    EXPECT_EQ(differingPixels(broken.frame, good.frame), 0);
    clock_.advanceTo(clock_.nowMs() + 100);  // the last frame, in the spoilt rows
    draw(broken);
    EXPECT_NE(broken.renderer->lastError().find("bad PNG"), std::string::npos) << broken.renderer->lastError();
    EXPECT_NE(broken.renderer->lastError().find("broken.png"), std::string::npos);
}

}  // namespace
}  // namespace tessel::testing
