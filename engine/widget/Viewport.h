#pragma once
// The start both scrolling widgets share: the view placed by its top-left corner, a background
// filling it unless hidden, and the group that scrolls inside it.
#include <memory>

#include "display/Group.h"
#include "display/Shapes.h"

namespace tessel {

// Options: left, top, width, height, hideBackground and backgroundColor, as the widgets' own
// options records have them. Returns the content group, already inserted.
template <class Options>
std::shared_ptr<Group> setUpViewport(Container& view, const Options& options) {
    view.setAnchor(0, 0);
    view.setPosition(options.left, options.top);
    if (!options.hideBackground) {
        auto& bg = view.add<Rect>(options.width, options.height);
        bg.setAnchor(0, 0);
        bg.setFill(options.backgroundColor);
    }
    auto content = std::make_shared<Group>();
    view.insert(content);
    return content;
}

}  // namespace tessel
