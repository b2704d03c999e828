// Work the renderer does between frames (Renderer::betweenFrames) must never show: every frame
// drawn after it equals the frame of a renderer that did none, and what it read ahead is read
// again when the file changes before it is shown.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Text.h"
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

// An 8 x 8 picture of one colour, replacing the file as a download does.
void writeFlat(const std::filesystem::path& path, const Rgba& c) {
    const auto part = path.string() + ".new";
    writePicture(part, 8, 8, [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        cairo_paint(cr);
    });
    std::filesystem::rename(part, path);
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

// Pictures, a sprite and a text that are no layers, marked to be drawn ahead while a group above
// them is hidden: what is read ahead must never show, nor stand in for what changed before they do.
TEST_F(RenderAhead, PicturesAndTextsReadAheadWhileHiddenShowAsDrawnInTheFrame) {
    struct Case {
        const char* name;
        std::function<void()> beforeShown;  // what changes after the reading ahead
    };
    writeSheet(resource("sheet.png"), 0);
    writeFlat(resource("photo.png"), kBlue);
    Stage& stage = makeStage(40, 40, 80, 80);
    auto& overlay = stage.root().add<Group>();
    auto sheet = std::make_shared<ImageSheet>();
    sheet->file = "sheet.png";
    sheet->width = 40;
    sheet->height = 10;
    for (int n = 0; n < 4; ++n) sheet->frames.push_back({std::to_string(n), n * 10.0, 0, 10, 10});
    auto& photo = overlay.add<Image>(dirs_, "photo.png", BaseDir::Resource, 12, 12);
    photo.setPosition(8, 8);
    auto& sprite = overlay.add<Sprite>(clock_, sheet, std::vector<SpriteSequence>{{"turn", {1, 2, 3, 4}, 400, 0}});
    sprite.setPosition(30, 10);
    auto& label = overlay.add<Text>(texts_, "Searching", TextStyle{.fontSize = 8});
    label.setPosition(20, 30);
    for (DisplayObject* o : std::vector<DisplayObject*>{&photo, &sprite, &label}) o->setLayerDrawnAhead(true);
    const std::vector<Case> cases{
        {"shown as read", [] {}},
        {"the picture and the sheet rewritten",
         [&] {
             writeSheet(resource("sheet.png"), 2);
             writeFlat(resource("photo.png"), kRed);
         }},
        {"the picture resized, the text changed", [&] { photo.setSize(16, 10), label.setText("Someone"); }},
        {"the sprite on to another frame", [&] { sprite.play(), clock_.advanceTo(clock_.nowMs() + 150); }},
    };
    // A fresh renderer each time: it has read nothing, so nothing of it can be stale.
    auto drawnFresh = [&] {
        PixelBuffer fresh;
        Renderer(dirs_).renderStage(stage, fresh);
        return fresh;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overlay.setVisible(false);
        render();
        for (int i = 0; i < 3; ++i) renderer_->betweenFrames(stage, 1000);
        render();  // nothing read ahead may show while hidden
        EXPECT_EQ(differingPixels(frame_, drawnFresh()), 0) << "hidden";
        c.beforeShown();
        overlay.setVisible(true);
        render();
        ASSERT_EQ(renderer_->lastError(), "");
        EXPECT_EQ(differingPixels(frame_, drawnFresh()), 0) << "shown";
    }
}

}  // namespace
}  // namespace tessel::testing
