#pragma once
// The friends screen: the player's friends from the server, each one challenged in a chosen
// category with a touch, or removed in the delete mode; an invitation to search when there are
// none. "back" returns to the notifications screen when it came from there, else to the menu.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scene/SceneManager.h"

namespace tessel {
class Button;
class TableView;
}  // namespace tessel

namespace wickora {

class App;
class FriendTable;
class InformationText;
class NewButton;
using Json = nlohmann::json;

class FriendListScene final : public tessel::Scene {
public:
    static constexpr const char* kEmptyHeading = "You have no friend.";
    static constexpr const char* kEmptyMessage = "Search and make new friends.";
    static constexpr const char* kLoadFailed = "Unable to load friend list.\nPlease check your internet connectivity.";
    static constexpr const char* kListEmpty = "Friend list is empty.";
    // The scene parameter that carries where "back" leads across a visit to the search screen.
    static constexpr const char* kReturnTo = "returnTo";

    explicit FriendListScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

    bool isDeleteMode() const { return deleteMode_; }
    const std::vector<Json>& friends() const;
    tessel::TableView* table() const;
    bool showsEmptyState() const;
    bool showsLoadFailure() const;

private:
    void addStates();
    void addCornerButtons(double barHeight);
    void addTable(double top);
    void loadFriends();
    void updateEmptyState();
    void toggleMode();
    void setDeleteMode(bool on);
    void onRow(const Json& user);
    void askToRemove(const Json& user);
    void removeFriend(const std::string& friendId);
    void dropRow(const std::string& friendId);
    void gotoSearch();
    std::string backTarget() const;

    App& app_;
    std::string returnTo_;  // what "back" did before the search screen was visited
    bool deleteMode_ = false;
    FriendTable* list_ = nullptr;
    InformationText* empty_ = nullptr;
    InformationText* failure_ = nullptr;
    NewButton* addFriend_ = nullptr;
    tessel::Button* modeToggle_ = nullptr;
    tessel::Button* doneToggle_ = nullptr;
    tessel::Button* searchButton_ = nullptr;
};

}  // namespace wickora
