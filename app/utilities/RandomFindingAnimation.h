#pragma once
// The random opponent search: the overlay the main menu puts on top of its view (doors, the
// player card, the opponent card, the search countdown with Cancel) and the search state that
// outlives it (App::randomSearch). A search asks for a category, joins a waiting match or opens
// one and waits up to 10 s, then either shows the opponent and counts 3-2-1-GO into the quiz or
// ends without a match.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/Lifetime.h"
#include "core/Timer.h"
#include "display/Group.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace wickora {

class App;
class NewButton;
class OpponentPhoto;
class RandomFindingAnimation;
class TransparentButton;
using Json = nlohmann::json;

// The reason a search's completion hears: "cancel" (ended without a match) or "left" (the player
// left a match an opponent had just joined).
using SearchCompletion = std::function<void(const std::string& reason)>;

// The search state, one for the whole app; the overlay created last is the one it talks to.
struct RandomSearch {
    enum class Phase { Idle, Searching, Ending, Found };

    Phase phase = Phase::Idle;
    bool countdownRunning = false;
    std::optional<std::string> waitingMatchId;
    // The match being ended or played: a late join reply naming it is not the player's to undo.
    std::optional<std::string> activeMatchId;
    SearchCompletion completion;
    tessel::OwnerRef completionOwner;  // the completion is dropped once its owner has ended
    std::weak_ptr<RandomFindingAnimation> overlay;
    std::uint64_t generation = 0;  // bumped per search: a join reply of an older one is late
    tessel::Lifetime life;         // replies outlive the overlay, never the app

    // Tells the search's completion (a copy: it may start another search).
    void complete(const std::string& reason) const {
        if (auto c = completion; c && completionOwner.alive()) c(reason);
    }
};

class RandomFindingAnimation final : public tessel::Group {
public:
    static constexpr int kSearchSeconds = 10;
    static constexpr double kDoorMs = 500;
    static constexpr double kToQuizMs = 250;
    static constexpr const char* kNoOpponent = "We could not find online opponent. Please try again!";
    static constexpr const char* kPlayOnSuffix = " has joined the quiz, if you cancel you may lose. Do you want to play?";

    // Builds the overlay (hidden) in parent and makes it the one the search state talks to.
    static RandomFindingAnimation& create(App& app, tessel::Group& parent);
    explicit RandomFindingAnimation(App& app);
    ~RandomFindingAnimation() override;

    void createRandomMatch(SearchCompletion completion = {}, const tessel::Lifetime* owner = nullptr);
    // An opponent joined this match (MatchJoined push). Answers false when no search was
    // running to end, so the caller can treat the push otherwise.
    bool loadMatchAndGoNext(const std::optional<std::string>& matchId);
    // params.result: the match.
    void updateOpponent(const Json& params);
    void show(std::function<void()> onDone = {});
    void hide(std::function<void()> onDone = {});

    bool isFindingAnimPlaying = false;

    // For tests and the driver.
    tessel::Text* countdownText() const { return countdownText_; }
    OpponentPhoto& opponentCard() const { return *opponentCard_; }
    tessel::Group& playerCard() const { return *playerCard_; }

private:
    enum class EndReason { Timeout, UserCancel, MatchJoined };
    void build();
    // Whether the renderer keeps the pictures of the doors and the player's card ready.
    void drawAhead(bool on);
    void startSearch(const std::string& category);
    void onJoinReply(const Json& record);
    void startCountdown();
    void tick();
    void stopCountdown();
    void endSearch(EndReason reason, const std::optional<std::string>& matchId);
    void endWithoutMatch(EndReason reason);
    void askToPlayOn(const Json& match);
    void leaveMatch(const std::string& matchId);
    void fail(const Json& record);
    RandomSearch& state();

    App& app_;
    tessel::Rect* cover_ = nullptr;
    TransparentButton* upperDoor_ = nullptr;
    TransparentButton* lowerDoor_ = nullptr;
    double upperRestY_ = 0, upperClosedY_ = 0, lowerRestY_ = 0, lowerClosedY_ = 0;
    tessel::Group* playerCard_ = nullptr;
    OpponentPhoto* opponentCard_ = nullptr;
    tessel::Text* countdownText_ = nullptr;
    NewButton* cancelButton_ = nullptr;
    int counter_ = kSearchSeconds;
    tessel::TimerHandle countdownTimer_;
};

// What the search does with a join reply that comes after its search ended: the server is told
// so that nobody waits on a match this player will not play.
void dropLateJoinReply(App& app, const Json& record);

}  // namespace wickora
