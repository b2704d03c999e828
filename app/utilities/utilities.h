#pragma once
// The common utilities `utility`: the scoring constant, the social sign-in handlers, the store
// "data", and the operations many screens share (home-made button touches, touch blockers, the
// sliding panel, text fitting, number formatting, match keys, the alert shortcut, the offline
// report and the global error handler).
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"
#include "utilities/OfflineText.h"
#include "utilities/FacebookHandler.h"
#include "utilities/TwitterHandler.h"
#include "widget/PressTracker.h"

namespace wickora {

class App;
using Json = nlohmann::json;

// A home-made button: parts shown at rest and while pressed, and its callbacks. A callback's
// answer tells the platform whether the touch was handled.
struct ButtonEvent {
    std::string name = "buttonEvent";
    std::string phase;  // "press", "moved", "release", or the touch's own phase name
    tessel::TouchEvent touch;
    struct HomeMadeButton* target = nullptr;
};
using ButtonCallback = std::function<bool(const ButtonEvent&)>;

struct HomeMadeButton {
    std::string id;  // handlers tell buttons apart by it (event.target->id)
    std::weak_ptr<tessel::DisplayObject> object;  // the touchable body
    std::weak_ptr<tessel::DisplayObject> defaultLook, overLook;
    ButtonCallback onEvent, onPress, onDrag, onRelease;
    std::function<void()> onFocusLost;
    tessel::PressTracker press;
    bool isFocus() const { return press.isPressed(); }
};

// An invisible cover over the whole content; it lets touches through until enabled.
class TouchBlocker {
public:
    TouchBlocker(tessel::Group& parent, double width, double height, std::function<void()> handler);
    void enable();
    void disable();
    void destroy();
    bool isEnabled() const { return enabled_; }

private:
    std::weak_ptr<tessel::Rect> rect_;
    bool enabled_ = false;
};

struct PanelOptions {
    std::string location = "top";  // "top", "bottom", "left", "right"
    std::optional<double> width, height;
    double speed = 500;
    tessel::easing::Fn inEasing = tessel::easing::linear;
    tessel::easing::Fn outEasing = tessel::easing::linear;
    std::function<void(bool hiding)> onCall;
    std::function<void()> onComplete;
};

// A panel that slides in from a side of the content over a dimming layer.
class Panel : public std::enable_shared_from_this<Panel> {
public:
    Panel(App& app, tessel::Group& parent, PanelOptions options);
    void show();
    void hide();
    tessel::Container* container() const;  // put the panel's content here
    const std::string& completeState() const { return completeState_; }

private:
    void slide(double x, double y, tessel::easing::Fn easing, const char* endState);
    App& app_;
    PanelOptions options_;
    double width_ = 0, height_ = 0;
    double restX_ = 0, restY_ = 0, shownX_ = 0, shownY_ = 0;
    std::weak_ptr<tessel::Container> panel_;
    std::weak_ptr<tessel::Rect> layer_;
    std::string completeState_ = "hidden";
    bool layerListening_ = false;
};

struct CopyFileOptions {
    tessel::BaseDir srcPath = tessel::BaseDir::Documents;
    tessel::BaseDir dstPath = tessel::BaseDir::Documents;
    std::string srcName;
    std::string dstName;
    std::function<void()> onComplete;  // default: a console line
};

class Utilities {
public:
    static constexpr int scoresPerQuestion = 10;
    static constexpr const char* kOfflineMessage = kOfflineText;

    // Opens the store "data" and creates the Facebook and Twitter handlers.
    explicit Utilities(App& app);
    Utilities(const Utilities&) = delete;
    Utilities& operator=(const Utilities&) = delete;

    std::pair<std::string, std::string> setCustomFonts(const std::string& font1 = "Ebrima",
                                                       const std::string& font2 = "Ebrima Nagreta") const;
    void setMoreApps(const Json& list);
    Json getMoreApps() const;
    void gotoMenu(const Json& params = Json::object());

    bool buttonTouchHandle(HomeMadeButton& button, const tessel::TouchEvent& touch);
    // The blocker lies over the whole content, above every scene.
    std::shared_ptr<TouchBlocker> makeModal(std::function<void()> handler = {});
    void makeItModal(tessel::DisplayObject& object);
    std::shared_ptr<Panel> newPanel(tessel::Group& parent, PanelOptions options = {});

    double stringFontSize(tessel::Text& text, double maxHeight) const;
    double stringFontSizeWithWidth(tessel::Text& text, double maxWidth) const;
    double textFieldHeightMargine(std::optional<double> height, std::optional<double> offset) const;
    std::pair<std::string, std::string> getOpponentName(const std::string& player2Id) const;

    void fitImage(tessel::DisplayObject& picture, double maxWidth, double maxHeight, bool mayEnlarge) const;
    // The screens' background picture at that size, centred on the content area.
    tessel::Image& addBackground(tessel::Group& parent, double width, double height) const;
    void copyFile(const CopyFileOptions& options);

    // The title is always "Wickora"; with one text only, it is the message and no listener is set.
    void showAlert(const std::optional<std::string>& title, const std::optional<std::string>& message = {},
                   std::vector<std::string> buttons = {}, tessel::AlertListener listener = {},
                   const tessel::Lifetime* owner = nullptr);
    // The common handling of a failed request: alerts only when offline (code -1).
    void showOffLineAndReqTimeOut(const Json* record);
    void showOffLineAndReqTimeOut(const Json& record) { showOffLineAndReqTimeOut(&record); }
    // Installs the handler of errors no code handled; `alertOn` also shows each one.
    void enableRuntimeError(bool alertOn);

    void addToTutorial(const std::shared_ptr<tessel::DisplayObject>& prompt);
    void clearTutorial();
    const std::vector<std::weak_ptr<tessel::DisplayObject>>& tutorialList() const { return tutorialList_; }

    FacebookHandler facebookHandler;
    TwitterHandler twitterHandler;

private:
    void log(const std::string& line) const;
    App& app_;
    tessel::KeyValueStore& store_;
    std::vector<std::weak_ptr<tessel::DisplayObject>> tutorialList_;
    std::optional<tessel::ListenerId> errorListener_;
    tessel::Lifetime life_;  // the error handler is disconnected when the utilities go
};

// ---- Operations that need no app ----
std::string trimString(const std::optional<std::string>& text);
std::string trimText(const std::string& text, std::size_t length = 20);
bool isSpaceInStr(const std::string& text);
bool isSpaceOnStartOrEnd(const std::string& text);
// Thousands shortened with "k": 1500 -> "1.5k"; three characters or fewer come back unchanged.
std::string convertNumber(double value);
std::string convertNumber(const std::string& numericText);
std::array<double, 4> tableToColor(const std::vector<double>& components);
double calculateMultiplier(const Json& entries);
// Seconds of an ISO 8601 stamp's date and time, its zone ignored; only differences mean anything.
std::optional<double> makeTimeStamp(const std::string& iso);
// The fitted size; (200, 200) when enlarging is not allowed and would be needed.
std::pair<double, double> scalingPorperties(double width, double height, double maxWidth, double maxHeight,
                                            bool mayEnlarge);
double textFieldHeightMargine(std::optional<double> height, std::optional<double> offset, bool isAndroid);

}  // namespace wickora
