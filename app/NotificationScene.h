#pragma once
// The notifications screen: the challenges the player has received, answered with the games
// list's own rows; with none, an invitation to play or to challenge a friend.
#include <memory>

#include "scene/SceneManager.h"

namespace wickora {

class App;
class GamesListView;
class InformationText;

class NotificationScene final : public tessel::Scene {
public:
    static constexpr const char* kEmptyHeading = "Oh! No Notitifications";
    static constexpr const char* kEmptyMessage =
        "Challenge your friends and participate in Wickora world cup. We will notify once someone challenged you.";

    explicit NotificationScene(App& app) : app_(app) {}
    void create(const tessel::SceneEvent& event) override;

    bool showsEmptyState() const;
    GamesListView* list() const { return list_.lock().get(); }

private:
    void addEmptyState();
    void addButton(tessel::Group& parent, const char* id, const char* label, double y);
    void onButton(const std::string& id);

    App& app_;
    std::weak_ptr<GamesListView> list_;
    std::weak_ptr<tessel::Group> empty_;
};

}  // namespace wickora
