// One frame of a busy menu-like screen at 640 x 1136: background picture, navigation bar, 20
// gradient buttons with labels, wrapped texts, a clipped table of 10 rows with avatars masked into
// circles, and a playing spinner. Pictures are drawn at run time into a scratch folder. Left out:
// the app and its scenes (bench/screens_bench), presenting the frame in a window.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Runtime.h"
#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Stage.h"
#include "display/Text.h"
#include "render/Fonts.h"
#include "render/Renderer.h"

namespace fs = std::filesystem;
using namespace tessel;

namespace {

template <class Draw>
void picture(const fs::path& path, int w, int h, Draw draw) {
    fs::create_directories(path.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    draw(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// Writes name.png and name@2x.png.
template <class Draw>
void pictureWithVariant(const fs::path& dir, const std::string& name, int w, int h, Draw draw) {
    picture(dir / (name + ".png"), w, h, draw);
    picture(dir / (name + "@2x.png"), w * 2, h * 2, draw);
}

void writeArt(const fs::path& res) {
    const fs::path img = res / "assets/images";
    pictureWithVariant(img, "bg", 320, 568, [](cairo_t* cr, int w, int h) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
        cairo_pattern_add_color_stop_rgb(p, 0, 0.1, 0.2, 0.5);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.0, 0.5, 0.3);
        cairo_set_source(cr, p);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
        for (int i = 0; i < 40; ++i) cairo_arc(cr, (i * 37) % w, (i * 53) % h, w / 20.0, 0, 7), cairo_fill(cr);
    });
    pictureWithVariant(img, "avatarBack", 118, 118, [](cairo_t* cr, int, int) {
        cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
        cairo_paint(cr);
    });
    pictureWithVariant(img, "avatar", 118, 118, [](cairo_t* cr, int w, int) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, w / 20.0);
        cairo_arc(cr, w / 2.0, w / 2.0, w * 0.45, 0, 7);
        cairo_stroke(cr);
    });
    pictureWithVariant(img, "flag", 38, 38, [](cairo_t* cr, int w, int h) {
        cairo_set_source_rgb(cr, 0, 0.5, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, h / 3.0, w, h / 3.0);
        cairo_fill(cr);
    });
    // A downloaded player photo: one size only, larger than it is shown. Two takes of it, which
    // the changed frames download over it in turn.
    for (int take = 0; take < 3; ++take) {
        const fs::path path = res / (take == 0 ? "photos/player.png" : "photos/take" + std::to_string(take) + ".png");
        picture(path, 400, 400, [take](cairo_t* cr, int w, int h) {
            cairo_set_source_rgb(cr, 0.8, 0.6 - take * 0.2, 0.4);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0.2, 0.1, 0.1);
            cairo_arc(cr, w / 2.0, h / 2.5, w / 5.0, 0, 7);
            cairo_fill(cr);
        });
    }
    pictureWithVariant(res / "assets/masks", "avatarMask", 118, 118, [](cairo_t* cr, int w, int) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, w / 2.0, w / 2.0, w * 0.45, 0, 7);
        cairo_fill(cr);
    });
    // A spinner sheet: 8 frames of 97 x 97 in a row.
    pictureWithVariant(res / "assets/sprites", "indicator", 8 * 97, 97, [](cairo_t* cr, int w, int h) {
        const double f = w / 8.0;
        for (int i = 0; i < 8; ++i) {
            cairo_set_source_rgba(cr, 1, 1, 1, 0.3 + i * 0.08);
            cairo_arc(cr, f * i + f / 2, h / 2.0, f * 0.4, 0, 2 * M_PI * (i + 1) / 8);
            cairo_line_to(cr, f * i + f / 2, h / 2.0);
            cairo_fill(cr);
        }
    });
}

struct BusyScreen {
    fs::path root;
    Directories dirs;
    VirtualClock clock;
    Runtime runtime{clock};
    std::unique_ptr<Stage> stage;
    std::unique_ptr<Renderer> renderer;
    PixelBuffer frame;
    Text* timer = nullptr;
    Group* firstButton = nullptr;

    BusyScreen() {
        root = fs::temp_directory_path() / ("tessel-render-bench-" + std::to_string(::getpid()));
        dirs.resource = root / "res";
        dirs.documents = root / "docs";
        dirs.temporary = root / "tmp";
        for (const auto& d : {dirs.resource, dirs.documents, dirs.temporary}) fs::create_directories(d);
        writeArt(dirs.resource);
        configureFonts(WICKORA_SOURCE_DIR);  // the app's font mapping, when the assets have it
        stage = std::make_unique<Stage>(runtime, ContentArea{320, 568, 640, 1136}, dirs);
        renderer = std::make_unique<Renderer>(dirs);
        build(stage->root());
    }
    ~BusyScreen() { fs::remove_all(root); }

    void build(Group& view) {
        auto& bg = view.add<Image>(dirs, "assets/images/bg.png");
        bg.setPosition(160, 284);

        // Navigation bar with a title and the countdown.
        auto& bar = view.add<Rect>(320, 44);
        bar.setAnchor(0, 0);
        bar.setFill(Gradient{Color::rgb255(20, 20, 20), Color::rgb255(70, 70, 70), GradientDirection::Up});
        TextStyle title;
        title.font = "Ebrima Nagreta";
        title.fontSize = 22;
        auto& name = view.add<Text>("Wickora", title);
        name.setPosition(160, 22);
        TextStyle digits;
        digits.font = "DS-Digital";
        digits.fontSize = 32;
        timer = &view.add<Text>("20", digits);
        timer->setPosition(290, 22);

        // 20 buttons in two columns, the lower ones partly under the table.
        for (int i = 0; i < 20; ++i) {
            auto& button = view.add<Group>();
            button.setPosition(i % 2 == 0 ? 82 : 238, 70 + (i / 2) * 40);
            auto& outline = button.add<Rect>(150, 32);
            outline.setPosition(1, 1);
            outline.setFill(std::monostate{});
            outline.setStroke(Color::black(0.5));
            outline.setStrokeWidth(1);
            auto& face = button.add<Rect>(150, 32);
            face.setFill(Gradient{Color::rgb255(237, 57, 24), Color::rgb255(237, 116, 43), GradientDirection::Up});
            face.setStroke(Color::white());
            face.setStrokeWidth(1);
            auto& over = button.add<Rect>(150, 32);
            over.setFill(Gradient{Color::rgb255(24, 104, 237), Color::rgb255(88, 151, 255), GradientDirection::Up});
            over.setVisible(false);
            TextStyle label;
            label.fontSize = 18;
            button.add<Text>("Button " + std::to_string(i + 1), label);
            if (i == 0) firstButton = &button;
        }

        // Wrapped texts.
        for (int i = 0; i < 3; ++i) {
            TextStyle block;
            block.fontSize = 15;
            block.wrapWidth = 280;
            block.align = TextAlign::Center;
            auto& t = view.add<Text>("You have no friends yet. Challenge a player from the rankings or add a "
                                     "friend by user name to play a match. " + std::to_string(i),
                                     block);
            t.setPosition(160, 250 + i * 18);
            t.setAlpha(0.9);
        }

        // A table of 10 rows of 55 in a clipping container from y 300 to the bottom.
        auto& table = view.add<Container>(320, 268);
        table.setAnchor(0, 0);
        table.setPosition(0, 300);
        for (int r = 0; r < 10; ++r) {
            auto& row = table.add<Group>();
            row.setPosition(160, 27.5 + r * 55);
            auto& strip = row.add<Rect>(320, 55);
            strip.setFill(Color::white(0.3));
            auto& upper = row.add<Rect>(320, 1);
            upper.setPosition(0, -28);
            upper.setFill(Gradient{Color::white(0.8), Color::white(0.8), GradientDirection::Up});
            auto& lower = row.add<Rect>(320, 1);
            lower.setPosition(0, 28);
            lower.setFill(Gradient{Color::white(0.8), Color::white(0.8), GradientDirection::Down});

            auto& avatar = row.add<Group>();
            avatar.setPosition(-125, 0);
            auto& back = avatar.add<Image>(dirs, "assets/images/avatarBack.png", BaseDir::Resource, 53.1, 53.1);
            back.setPosition(0, 0);
            auto& photo = avatar.add<Image>(dirs, "photos/player.png", BaseDir::Resource, 53.1, 53.1);
            photo.setPosition(0, 0);
            avatar.setMask(Mask{"assets/masks/avatarMask.png", BaseDir::Resource, 0.45, 0.45, 0, 0});
            auto& ring = row.add<Image>(dirs, "assets/images/avatar.png", BaseDir::Resource, 53.1, 53.1);
            ring.setPosition(-125, 0);

            TextStyle nameStyle;
            nameStyle.fontSize = 18;
            auto& player = row.add<Text>("Player number " + std::to_string(r + 1), nameStyle);
            player.setAnchor(0, 0.5);
            player.setPosition(-85, -10);
            auto& flag = row.add<Image>(dirs, "assets/images/flag.png", BaseDir::Resource, 19, 19);
            flag.setAnchor(0, 0.5);
            flag.setPosition(-85, 14);
            TextStyle scoreStyle;
            scoreStyle.fontSize = 15;
            scoreStyle.align = TextAlign::Right;
            auto& score = row.add<Text>(std::to_string(1000 - r * 37), scoreStyle);
            score.setAnchor(1, 0.5);
            score.setPosition(150, 0);
        }

        // The spinner, playing.
        auto sheet = std::make_shared<ImageSheet>();
        sheet->file = "assets/sprites/indicator.png";
        sheet->width = 8 * 97;
        sheet->height = 97;
        for (int i = 0; i < 8; ++i) sheet->frames.push_back({std::to_string(i + 1), i * 97.0, 0, 97, 97});
        SpriteSequence rotating{"rotating", {1, 2, 3, 4, 5, 6, 7, 8}, 2000, 0};
        auto& spinner = view.add<Sprite>(clock, sheet, std::vector<SpriteSequence>{rotating});
        spinner.setPosition(160, 284);
        spinner.play();
    }
};

BusyScreen& screen() {
    static BusyScreen s;  // built once for all benchmarks of this program
    return s;
}

// A screen where nothing changed but the spinner's frame: the steady state of a menu.
void BM_BusyFrame(benchmark::State& state) {
    BusyScreen& s = screen();
    s.renderer->renderStage(*s.stage, s.frame);  // warm the caches
    s.renderer->renderStage(*s.stage, s.frame);
    for (auto _ : state) {
        s.clock.advanceTo(s.clock.nowMs() + Runtime::kFrameMs);
        s.renderer->renderStage(*s.stage, s.frame);
        benchmark::DoNotOptimize(s.frame.data.data());
    }
    if (!s.renderer->lastError().empty()) state.SkipWithError(s.renderer->lastError().c_str());
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMillisecond);

// Every frame a timer text never shown before (laid out anew), a button sliding, and the player
// photo of the table's rows downloaded again over the old file (read and decoded anew, resampled
// to its size). Writing the file is not timed.
void BM_BusyFrameWithChanges(benchmark::State& state) {
    BusyScreen& s = screen();
    const fs::path photos = s.dirs.resource / "photos";
    int n = 0;
    for (auto _ : state) {
        ++n;
        state.PauseTiming();
        // As a download lands: a new file renamed over the old one.
        fs::copy_file(photos / ("take" + std::to_string(1 + n % 2) + ".png"), photos / "player.png.part",
                      fs::copy_options::overwrite_existing);
        fs::rename(photos / "player.png.part", photos / "player.png");
        state.ResumeTiming();
        s.clock.advanceTo(s.clock.nowMs() + Runtime::kFrameMs);
        s.timer->setText(std::to_string(n));
        s.firstButton->setX(82 + (n % 60));
        s.renderer->renderStage(*s.stage, s.frame);
        benchmark::DoNotOptimize(s.frame.data.data());
    }
    if (!s.renderer->lastError().empty()) state.SkipWithError(s.renderer->lastError().c_str());
}
BENCHMARK(BM_BusyFrameWithChanges)->Unit(benchmark::kMillisecond);

// The first frame of a screen: every picture decoded, every text laid out.
void BM_FirstFrame(benchmark::State& state) {
    BusyScreen& s = screen();
    for (auto _ : state) {
        Renderer fresh(s.dirs);
        fresh.renderStage(*s.stage, s.frame);
        benchmark::DoNotOptimize(s.frame.data.data());
    }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
