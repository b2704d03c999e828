#pragma once
// The main menu's side panel: six rows, each leading to one screen. The panel's top-left corner
// is at its parent's origin; releasing a row plays the tap sound and tells onComplete, whose
// event target carries the row's id.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "display/Group.h"
#include "utilities/utilities.h"

namespace wickora {

class App;
struct PanelRow;

struct MenuLeftPanelOptions {
    std::optional<double> width;  // the content width when absent; the main menu passes 170
    ButtonCallback onComplete;
};

class menuLeftPanel final : public tessel::Group {
public:
    static constexpr double kRowHeight = 53;
    static constexpr double kRowPitch = 54;
    static constexpr double kBackgroundHeight = 572;

    menuLeftPanel(App& app, const MenuLeftPanelOptions& options = {});

    // The row kept under its id ("ranking", "history", "store", "profile", "settings", "moreApps").
    tessel::Group* row(const std::string& rowId) const;

private:
    void addRow(App& app, int index, const PanelRow& row, double width, const ButtonCallback& onComplete);
    std::map<std::string, tessel::Group*> rows_;
};

}  // namespace wickora
