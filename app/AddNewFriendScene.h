#pragma once
// The search screen: players found by a typed text, each added as a friend with a touch. One
// search is in flight at a time; a text submitted meanwhile waits and replaces any text waiting
// before it, and only the reply to the latest text is ever shown.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/NativeUI.h"
#include "scene/SceneManager.h"

namespace tessel {
class TableView;
}

namespace wickora {

class App;
class FriendTable;
class InformationText;
using Json = nlohmann::json;

class AddNewFriendScene final : public tessel::Scene {
public:
    static constexpr const char* kNoResults = "Sorry, we couldn't find any results for this search.";
    static constexpr double kStripHeight = 33;

    explicit AddNewFriendScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;
    void hide(const tessel::SceneEvent& event) override;

    // What submitting the field's text from the keyboard does.
    void submit(const std::string& text);
    const std::vector<Json>& results() const;
    tessel::TableView* table() const;
    bool showsNoResults() const;

private:
    void addSearchStrip(double top);
    void addTable(double top);
    void send(const std::string& text);
    void showResults(const Json& list);
    void clearResults();
    void addFriend(const std::string& userId);

    App& app_;
    Json backParams_ = Json::object();
    std::shared_ptr<tessel::TextField> field_;
    FriendTable* list_ = nullptr;
    InformationText* noResults_ = nullptr;
    bool searching_ = false;
    std::optional<std::string> waiting_;  // the latest text submitted while a search was in flight
    unsigned latest_ = 0;                 // bumped by every submit; a reply to an older one is dropped
};

}  // namespace wickora
