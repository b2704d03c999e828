// Pictures of hidden objects are decoded ahead on a worker; when shown they must be what the
// file holds then, and a file that cannot be decoded must still be reported when shown.
#include <chrono>
#include <fstream>
#include <thread>

#include "display/Group.h"
#include "display/Image.h"
#include "render_fixture.h"

namespace tessel::testing {
namespace {

class RenderReadAhead : public RenderTest {
protected:
    // A card at alpha 0 (a scene about to fade in) holding one picture over the whole screen.
    Image& hiddenPicture(const std::string& file) {
        Stage& stage = makeStage(20, 20, 20, 20);
        Group& card = stage.root().add<Group>();
        card.setAlpha(0);
        Image& img = card.add<Image>(dirs_, file, BaseDir::Resource, 20, 20);
        img.setPosition(10, 10);
        return img;
    }
    // A frame with the picture hidden, then time for the worker to read it.
    void frameWhileHidden() {
        render();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    void show(Image& img) { img.parent()->setAlpha(1); }
};

TEST_F(RenderReadAhead, APictureReadAheadIsDrawnWhenShown) {
    writeFlatPicture(resource("card.png"), 20, 20, kBlue);
    Image& img = hiddenPicture("card.png");
    frameWhileHidden();
    EXPECT_TRUE(near(at(10, 10), kBlack));
    show(img);
    render();
    EXPECT_TRUE(renderer_->lastError().empty()) << renderer_->lastError();
    EXPECT_TRUE(near(at(10, 10), kBlue));
}

TEST_F(RenderReadAhead, AFileRewrittenAfterItWasReadAheadIsReadAgain) {
    writeFlatPicture(resource("card.png"), 20, 20, kBlue);
    Image& img = hiddenPicture("card.png");
    frameWhileHidden();
    writeFlatPicture(resource("card.tmp.png"), 20, 20, kGreen);
    std::filesystem::rename(resource("card.tmp.png"), resource("card.png"));
    show(img);
    render();
    EXPECT_TRUE(near(at(10, 10), kGreen));
}

TEST_F(RenderReadAhead, AFileThatCannotBeDecodedIsReportedWhenShown) {
    {
        std::ofstream bad(resource("card.png"), std::ios::binary);
        bad << "\x89PNG\r\n\x1a\n" << std::string(64, 'x');
    }
    Image& img = hiddenPicture("card.png");
    frameWhileHidden();
    EXPECT_TRUE(renderer_->lastError().empty()) << renderer_->lastError();
    show(img);
    render();
    EXPECT_NE(renderer_->lastError().find("card.png"), std::string::npos) << renderer_->lastError();
}

}  // namespace
}  // namespace tessel::testing
