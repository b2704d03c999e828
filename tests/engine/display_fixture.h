#pragma once
// A stage on a virtual clock, with no platform: enough for display, scene and widget tests.
#include <filesystem>

#include "core/Runtime.h"
#include "display/Stage.h"
#include "render/Fonts.h"

namespace tessel::testing {

inline Directories testDirectories() {
    Directories d;
    d.resource = std::filesystem::path(WICKORA_SOURCE_DIR);
    d.documents = std::filesystem::temp_directory_path();
    d.temporary = std::filesystem::temp_directory_path();
    return d;
}

struct StageWorld {
    FontTextMeasurer texts;  // what the engine gives its texts
    VirtualClock clock;
    Runtime runtime{clock};
    Stage stage{runtime, ContentArea{320, 480, 640, 960}, testDirectories()};

    void advance(double ms) { runtime.advance(ms); }
    void touch(int id, TouchPhase phase, double x, double y) { stage.touchContent(id, phase, x, y); }
};

}  // namespace tessel::testing
