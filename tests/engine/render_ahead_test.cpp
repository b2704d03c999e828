// Work the renderer does between frames (Renderer::betweenFrames) must never show: every frame
// drawn after it equals the frame of a renderer that did none, and what it read ahead is read
// again when the file changes before it is shown.
#include <filesystem>
#include <memory>
#include <vector>

#include "display/Image.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

constexpr Rgba kColours[] = {kRed, kGreen, kBlue, kWhite};

// Four 10 x 10 frames side by side, each one flat colour; `shift` rotates the colours.
void writeSheet(const std::filesystem::path& path, int shift) {
    const auto part = path.string() + ".new";
    writePicture(part, 40, 10, [&](cairo_t* cr) {
        for (int i = 0; i < 4; ++i) {
            const Rgba& c = kColours[(i + shift) % 4];
            cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
            cairo_rectangle(cr, i * 10, 0, 10, 10);
            cairo_fill(cr);
        }
    });
    std::filesystem::rename(part, path);  // a new file, as a download replaces one
}

class RenderAhead : public RenderTest {};

TEST_F(RenderAhead, ASpritePlayedWithItsNextFramesReadAheadShowsEachFrameAsReadInTheFrame) {
    struct Case {
        const char* name;
        int rewriteAtFrame;  // the sheet replaced on disk after the read-ahead of this frame, or -1
    };
    for (const Case& c : std::vector<Case>{{"the sheet as it is", -1}, {"the sheet rewritten after a read-ahead", 1}}) {
        SCOPED_TRACE(c.name);
        writeSheet(resource("sheet.png"), 0);
        Stage& stage = makeStage(40, 40, 40, 40);
        auto sheet = std::make_shared<ImageSheet>();
        sheet->file = "sheet.png";
        sheet->width = 40;
        sheet->height = 10;
        for (int n = 0; n < 4; ++n) sheet->frames.push_back({std::to_string(n), n * 10.0, 0, 10, 10});
        auto& sprite = stage.root().add<Sprite>(clock_, sheet, std::vector<SpriteSequence>{{"turn", {1, 2, 3, 4}, 400, 0}});
        sprite.setPosition(20, 20);
        sprite.play();
        Renderer plain(dirs_);
        PixelBuffer plainFrame;
        int shift = 0;
        for (int frame = 0; frame < 4; ++frame) {
            render();
            plain.renderStage(stage, plainFrame);
            ASSERT_EQ(renderer_->lastError(), "");
            EXPECT_EQ(differingPixels(frame_, plainFrame), 0) << "frame " << frame;
            EXPECT_TRUE(near(at(20, 20), kColours[(frame + shift) % 4], 0)) << "frame " << frame;
            renderer_->betweenFrames(stage, 1000);
            if (frame == c.rewriteAtFrame) writeSheet(resource("sheet.png"), shift = 1);
            clock_.advanceTo(clock_.nowMs() + 100);
        }
    }
}

}  // namespace
}  // namespace tessel::testing
