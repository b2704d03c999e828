#pragma once
// A row of tabs, one selected. Each tab shows a picture (default, or over when selected) and/or
// a label. Touching a tab selects it and calls its onPress, then the bar's onPress.
#include <functional>
#include <string>
#include <vector>

#include "display/Group.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace tessel {

class TabBar;

struct TabBarEvent {
    TabBar& bar;
    int index;  // 0-based
    const std::string& id;
};
using TabBarCallback = std::function<void(const TabBarEvent&)>;

struct TabButtonOptions {
    std::string id;
    std::string label;
    std::string defaultFile, overFile;  // pictures, optional
    BaseDir baseDir = BaseDir::Resource;
    double imageWidth = 0, imageHeight = 0;  // 0: natural size
    bool selected = false;
    TabBarCallback onPress;
};

struct TabBarOptions {
    double left = 0, top = 0, width = 320, height = 52;
    Paint background = Gradient{Color::grey(70), Color::grey(20), GradientDirection::Down};
    Paint selectedFill = Color::white(0.15);  // behind the selected tab
    TextStyle labelStyle{.font = "Ebrima", .fontSize = 11, .wrapWidth = 0, .fixedHeight = 0, .align = TextAlign::Center};
    Color labelColor = Color::grey(170);
    Color labelSelectedColor = Color::white();
    std::vector<TabButtonOptions> buttons;
    TabBarCallback onPress;
};

class TabBar : public Group {
public:
    TabBar(const TextMeasurer& texts, const Directories& dirs, TabBarOptions options);

    int numTabs() const { return static_cast<int>(tabs_.size()); }
    int selectedIndex() const { return selected_; }  // -1: none
    // Selects a tab; with invokeListeners its callbacks run as if it was touched.
    void setSelected(int index, bool invokeListeners = false);
    Group& tab(int index) { return *tabs_.at(static_cast<std::size_t>(index)).group; }

private:
    struct Tab {
        Group* group = nullptr;
        Rect* highlight = nullptr;
        Image* normal = nullptr;
        Image* over = nullptr;
        Text* label = nullptr;
    };
    void press(int index);
    TabBarOptions options_;
    std::vector<Tab> tabs_;
    int selected_ = -1;
};

}  // namespace tessel
