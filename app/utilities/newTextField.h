#pragma once
// hide and show for the app's native text fields, which float above everything else: forms put
// them out of the way of overlays and alerts and bring them back after.
#include <memory>

#include "native/NativeUI.h"

namespace wickora {

inline void hide(tessel::TextField& field) { field.setVisible(false); }
inline void show(tessel::TextField& field) { field.setVisible(true); }

inline void hide(const std::shared_ptr<tessel::TextField>& field) {
    if (field) hide(*field);
}
inline void show(const std::shared_ptr<tessel::TextField>& field) {
    if (field) show(*field);
}

}  // namespace wickora
