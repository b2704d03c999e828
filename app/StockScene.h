#pragma once
// The multiplier stock screen: an empty state that sends the player to the store, or "WOW!" and
// the list of held multipliers with their remaining times, redrawn on every tick of the stock.
#include <optional>
#include <string>

#include "core/Timer.h"
#include "scene/SceneManager.h"
#include "widget/TableView.h"

namespace wickora {

class App;
class NewButton;

// Hours, minutes and seconds with at least two digits each: 3600 -> "01:00:00"; 0 or less "00:00:00".
std::string formatStockTime(int seconds);

class StockScene final : public tessel::Scene {
public:
    static constexpr double kButtonHeight = 31;
    static constexpr double kRowHeight = 55;
    explicit StockScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    int shownRows() const { return list_ ? list_->numRows() : 0; }

private:
    void build();
    void buildList(double top, double height);
    void fillRows();
    void onTick(const std::optional<tessel::TimerEvent>& event);

    App& app_;
    tessel::TableView* list_ = nullptr;
};

}  // namespace wickora
