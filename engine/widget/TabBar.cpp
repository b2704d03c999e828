/*
 * Builds a row of equal cells and keeps one of them shown as selected. The constructor creates the
 * parts of each cell once, and selecting merely switches their visibility and label colour.
 * Touches go through press, which selects first and then runs the callbacks, so a callback already
 * sees the new selectedIndex.
 */
#include "widget/TabBar.h"

namespace tessel {

TabBar::TabBar(const TextMeasurer& texts, const Directories& dirs, TabBarOptions options)
    : options_(std::move(options)) {
    setPosition(options_.left, options_.top);
    auto& bg = add<Rect>(options_.width, options_.height);
    bg.setAnchor(0, 0);
    bg.setFill(options_.background);
    int n = static_cast<int>(options_.buttons.size());
    // Four buttons in a 320 wide bar give cells of 80 at x 0, 80, 160 and 240.
    double w = n > 0 ? options_.width / n : options_.width, h = options_.height;
    int initial = -1;
    for (int i = 0; i < n; ++i) {
        const auto& b = options_.buttons[static_cast<std::size_t>(i)];
        Tab t;
        auto& g = add<Group>();
        g.id = b.id;
        g.setPosition(w * i, 0);
        t.group = &g;
        auto& hl = g.add<Rect>(w, h);
        hl.setAnchor(0, 0);
        hl.setFill(options_.selectedFill);
        hl.setVisible(false);
        hl.setHitTestable(true);  // the whole cell answers touches
        t.highlight = &hl;
        bool hasLabel = !b.label.empty();
        double imageY = hasLabel ? h * 0.4 : h / 2;
        if (!b.defaultFile.empty()) {
            t.normal = &g.add<Image>(dirs, b.defaultFile, b.baseDir, b.imageWidth, b.imageHeight);
            t.normal->setPosition(w / 2, imageY);
            t.over = &g.add<Image>(dirs, b.overFile.empty() ? b.defaultFile : b.overFile, b.baseDir, b.imageWidth, b.imageHeight);
            t.over->setPosition(w / 2, imageY);
            t.over->setVisible(false);
        }
        if (hasLabel) {
            t.label = &g.add<Text>(texts, b.label, options_.labelStyle);
            t.label->setPosition(w / 2, t.normal ? h * 0.82 : h / 2);
            t.label->setColor(options_.labelColor);
        }
        g.addTouchListener([this, i](const TouchEvent& e) {
            if (e.phase == TouchPhase::Began) press(i);
            return true;
        });
        tabs_.push_back(t);
        // If several buttons are marked selected, the first one wins; the choice is applied after
        // the loop because setSelected needs the finished tabs_.
        if (b.selected && initial < 0) initial = i;
    }
    if (initial >= 0) setSelected(initial);
}

void TabBar::setSelected(int index, bool invokeListeners) {
    if (index < 0 || index >= numTabs()) return;
    // press calls back into setSelected with invokeListeners false, so this does not recurse and
    // the selection still happens.
    if (invokeListeners) {
        press(index);
        return;
    }
    selected_ = index;
    for (int i = 0; i < numTabs(); ++i) {
        auto& t = tabs_[static_cast<std::size_t>(i)];
        bool on = i == index;
        t.highlight->setVisible(on);
        if (t.normal) {
            t.normal->setVisible(!on);
            t.over->setVisible(on);
        }
        if (t.label) t.label->setColor(on ? options_.labelSelectedColor : options_.labelColor);
    }
}

void TabBar::press(int index) {
    setSelected(index);
    auto keep = weak_from_this().lock();  // a callback may remove the bar
    const auto& b = options_.buttons[static_cast<std::size_t>(index)];
    // The callbacks and the id are copied because a callback may change or drop the bar's state
    // while the event still refers to the id.
    auto own = b.onPress;
    auto bar = options_.onPress;
    std::string tabId = b.id;
    TabBarEvent ev{*this, index, tabId};
    if (own) own(ev);
    if (bar) bar(ev);
}

}  // namespace tessel
