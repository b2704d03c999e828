/*
 * Lays out the store from kStoreRows: a navigation bar, an introduction and a table with one row
 * for each product. Both the price button and a touch on the row itself end in buy(), which plays
 * the tap sound and starts the purchase. The result comes back through a callback that credits the
 * stock directly and uses nothing of this scene.
 */
#include "StoreScene.h"

#include "App.h"
#include "display/Image.h"
#include "utilities/IAPModule.h"
#include "utilities/InformationText.h"
#include "utilities/TransparentButton.h"
#include "widget/TableView.h"

namespace wickora {

namespace {
constexpr const char* kIntro =
    "Collect multiplier to boost your score & rank up faster.\nIt\u2019s not for one match, you can improve your "
    "scores for 1 hour.";
}

void StoreScene::create(const tessel::SceneEvent&) {
    app_.engine.platform().analytics().logEvent("STORE");
    app_.utility.addBackground(view(), app_._W, app_._H);

    NavBarOptions barOptions;
    barOptions.title = "Store";
    barOptions.logoNotRequired = true;
    barOptions.button = NavBarButton{.id = "back", .onRelease = [this](const ButtonEvent&) {
                                         // Back depends on where the player came from: the stock
                                         // screen is reopened if it was the previous scene, and
                                         // any other origin leads to the menu.
                                         if (manager().previousSceneName() == "StockScene") {
                                             app_.engine.scenes().gotoScene(
                                                 "StockScene", {.effect = tessel::SceneEffect::Fade, .timeMs = 150});
                                         } else {
                                             app_.utility.gotoMenu();
                                         }
                                         return true;
                                     }};
    app_.navBarModule.create(view(), barOptions);
    const double barHeight = barOptions.height;

    InformationTextOptions introOptions;
    introOptions.message = InformationTextPart{.text = kIntro};
    auto& intro = view().add<InformationText>(app_, introOptions);
    const double textHeight = intro.message()->height();
    // The block's y is relative to the screen's middle, hence the subtraction of _h. With a text
    // height of 50, the message is centred 50 below the bar and ends at 75; the table starts at
    // 1.7 * 50 = 85.
    intro.setY(barHeight + textHeight - app_._h);
    intro.show();

    tessel::TableViewOptions options;
    options.left = 0;
    options.top = barHeight + 1.7 * textHeight;
    options.width = app_._W;
    options.height = app_._H - textHeight - barHeight;
    options.hideBackground = true;
    options.noLines = true;
    options.onRowRender = [this](const tessel::TableRowRenderEvent& e) {
        // Rows are inserted below in the order of kStoreRows, one for each entry, so the row index
        // is also the product index. Inserting other rows would break this lookup.
        const auto& product = kStoreRows[e.index];
        const double midY = e.height / 2;
        TransparentButtonOptions stripOptions;
        stripOptions.width = 358;
        stripOptions.height = 55;
        auto& strip = e.row.add<TransparentButton>(app_, stripOptions);
        strip.setBackgroundColor(tessel::Color::black(0.1));
        strip.setPosition(e.width / 2, midY);
        auto& picture = e.row.add<tessel::Image>(app_.engine.directories(), product.picture, tessel::BaseDir::Resource, 42, 22);
        picture.setAnchor(0, 0.5);
        picture.setPosition(10, midY);
        auto& text = e.row.add<tessel::Text>(app_.engine.textMeasurer(), product.text, tessel::TextStyle{.font = app_.FONT1, .fontSize = 16});
        text.setColor(tessel::Color::white());
        text.setAnchor(0, 0.5);
        // Left margin 10, picture width 42 and a gap of 10 put the text at 62.
        text.setPosition(10 + 42 + 10, midY);
        NewButtonOptions price;
        price.id = std::to_string(e.index + 1);
        price.label = product.price;
        price.width = 62;
        price.height = 28;
        price.onRelease = [this, id = std::string(product.productId)](const ButtonEvent&) {
            buy(id);
            return true;
        };
        auto& button = app_.newButton.create(e.row, price);
        // 0.33 * 358 is about 118 right of the middle, so the 62 wide button stays within the
        // strip, which reaches 179.
        button.setPosition(e.width / 2 + 0.33 * 358, midY);
    };
    options.onRowTouch = [this](const tessel::TableRowTouchEvent& e) {
        using P = tessel::TableRowTouchEvent::Phase;
        // Both ways of finishing a touch count as a purchase request; other phases start nothing.
        if (e.phase == P::Release || e.phase == P::Tap) buy(kStoreRows[e.index].productId);
    };
    auto& list = view().add<tessel::TableView>(app_.engine.runtime(), options);
    for (std::size_t i = 0; i < std::size(kStoreRows); ++i) {
        tessel::TableRowOptions row;
        row.height = kRowHeight;
        row.rowColorDefault = tessel::Color::clear();
        row.rowColorOver = tessel::Color::clear();
        list.insertRow(row);
    }
    list.layoutNow();
}

// The credit reaches the stock even if the player has left the store by then.
void StoreScene::buy(const std::string& productId) {
    app_.SOUND.play("btnTap");
    // The callback captures the app instead of `this`, because the scene may be gone when the
    // result arrives.
    App& app = app_;
    IAPModule::start(app_, productId, [&app](const PurchaseResult& result) {
        // Calling front() on an empty string is undefined, so a result without an id is dropped
        // first.
        if (result.id.empty()) return;
        // The first character of the id selects the kind, as '3' does for "3xmultiplier", so
        // product ids must keep their leading digit. A character without a kind credits nothing.
        if (auto kind = multiplierKindOf(result.id.front())) app.stackModule.updateMultilierData(*kind);
    });
}

}  // namespace wickora
