// The simulator's launch to its first frame: an engine on the GTK platform with a small scene
// (gradient, texts, a picture), which prints "first-frame" and leaves once the window shows it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Engine.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "platform/gtk/GtkPlatform.h"
#include "scene/SceneManager.h"

namespace {
using namespace tessel;

struct FirstScene final : Scene {
    explicit FirstScene(Engine& e) : engine(e) {}
    void create(const SceneEvent&) override {
        const double w = engine.stage().contentWidth(), h = engine.stage().contentHeight();
        auto& bg = view().add<Rect>(w, h);
        bg.setPosition(w / 2, h / 2);
        bg.setFill(Gradient{Color::rgb255(20, 60, 40), Color::rgb255(40, 120, 80), GradientDirection::Down});
        view().add<Text>(engine.textMeasurer(), "Wickora", TextStyle{.fontSize = 32, .align = TextAlign::Center}).setPosition(w / 2, 60);
        view().add<Image>(engine.stage().directories(), "sim/demo/wicket.png").setPosition(w / 2, 200);
    }
    Engine& engine;
};
}  // namespace

// With --empty the stage stays bare: the platform's own share of the launch.
int main(int argc, char** argv) {
    const bool empty = argc > 1 && std::string(argv[1]) == "--empty";
    // A data folder that outlives the run, as the simulator's own does.
    const auto data = std::filesystem::temp_directory_path() / "wickora-first-frame";
    RealClock clock;
    EngineConfig config;
    config.resourceDir = WICKORA_SOURCE_DIR;
    config.dataDir = data;
    gtk::GtkOptions options;
    options.useKeyring = false;
    options.echoLog = false;
    gtk::GtkPlatform* platform = nullptr;
    // Leaves as soon as the first frame went to the display, the point where the bare window leaves.
    options.firstFrameDrawn = [&platform] {
        std::printf("first-frame %.1f\n", platform->firstFrameMs());
        std::fflush(stdout);
        _exit(0);
    };
    Engine engine(clock, std::move(config), gtk::GtkPlatform::factory(options));
    platform = gtk::GtkPlatform::of(engine);
    if (!empty) {
        engine.scenes().registerScene("First", [&engine] { return std::make_unique<FirstScene>(engine); });
        engine.scenes().gotoScene("First");
    }
    return platform->run();
}
