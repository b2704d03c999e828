#pragma once
// Paints the headless native widgets over a rendered screen, so screenshots show what a user
// would see: text fields as white boxes with their text, web views as framed boxes with their
// address, the activity indicator, and the open alert as a centred dialog.
#include "platform/headless/HeadlessNativeUI.h"
#include "render/Renderer.h"

namespace tessel::headless {

class NativeOverlay final : public OverlayPainter {
public:
    explicit NativeOverlay(const HeadlessNativeUI& native) : native_(native) {}
    // cairo is in screen pixels (the identity is the screen's top-left pixel).
    void paintOverlay(void* cairo, const ContentArea& area) override;

private:
    const HeadlessNativeUI& native_;
};

}  // namespace tessel::headless
