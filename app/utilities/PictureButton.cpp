/*
 * Builds an image whose touch listener makes it act as a button. Began takes the stage focus for
 * that touch id, Moved dims or restores the picture as the finger crosses its bounds, and the end
 * of the touch undoes both before onRelease runs.
 */
#include "utilities/PictureButton.h"

#include "App.h"
#include "display/Stage.h"

namespace wickora {

tessel::Image& addPictureButton(App& app, tessel::Group& parent, const std::string& file, const std::string& id,
                                double width, double height, std::function<void()> onRelease) {
    auto& picture = parent.add<tessel::Image>(app.engine.directories(), file, tessel::BaseDir::Resource, width, height);
    picture.id = id;
    tessel::Image* self = &picture;
    picture.addTouchListener([self, onRelease = std::move(onRelease)](const tessel::TouchEvent& e) {
        auto* stage = self->stage();
        if (!stage) return true;
        switch (e.phase) {
            case tessel::TouchPhase::Began:
                self->setAlpha(0.7);
                stage->setFocus(self, e.id);
                break;
            case tessel::TouchPhase::Moved: self->setAlpha(self->contentBounds().contains(e.x, e.y) ? 0.7 : 1); break;
            case tessel::TouchPhase::Ended:
            case tessel::TouchPhase::Cancelled: {
                self->setAlpha(1);
                stage->clearFocus(e.id);
                // A cancelled touch does not fire even over the picture; only Ended inside the
                // bounds does.
                const bool over = e.phase == tessel::TouchPhase::Ended && self->contentBounds().contains(e.x, e.y);
                if (over && onRelease) onRelease();
                break;
            }
        }
        return true;
    });
    return picture;
}

}  // namespace wickora
