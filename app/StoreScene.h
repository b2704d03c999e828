#pragma once
// The store: four multipliers as consumable purchases, each row with its fixed price label. A
// completed purchase adds one entry of its kind to the multiplier stock.
#include <string>

#include "scene/SceneManager.h"

namespace wickora {

class App;

struct StoreProductRow {
    const char* text;
    const char* price;
    const char* productId;
    const char* picture;
};

inline constexpr StoreProductRow kStoreRows[] = {
    {"Multiply your score by 2", "$0.99", "2xmultiplier", "assets/images/multipliers/2x.png"},
    {"Multiply your score by 3", "$1.99", "3xmultiplier", "assets/images/multipliers/3x.png"},
    {"Multiply your score by 4", "$2.99", "4xmultiplier", "assets/images/multipliers/4x.png"},
    {"Multiply your score by 5", "$3.99", "5xmultiplier", "assets/images/multipliers/5x.png"},
};

class StoreScene final : public tessel::Scene {
public:
    static constexpr double kRowHeight = 61;
    explicit StoreScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

private:
    void buy(const std::string& productId);

    App& app_;
};

}  // namespace wickora
