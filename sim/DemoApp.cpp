// The built-in demo: what a script can do with the engine, without the game. A menu with a
// button that opens an alert, a name field, a picture, a button that covers the screen for a
// second (taps below are blocked meanwhile) and a second scene behind a fade.
#include <memory>

#include "SimApps.h"
#include "display/Image.h"
#include "display/Shapes.h"
#include "display/Text.h"

namespace sim {

namespace {

using namespace tessel;

// Adds a centred line of text at a point of the parent and returns it, so that the caller can keep
// a handle to it, as DemoMenu does for its status line.
Text& addText(const TextMeasurer& texts, Group& parent, const std::string& s, double size, double x, double y,
              Color color = Color::white()) {
    auto& t = parent.add<Text>(texts, s, TextStyle{.font = "Ebrima", .fontSize = size, .align = TextAlign::Center});
    t.setPosition(x, y);
    t.setColor(color);
    return t;
}

// A rounded button; `onTap` runs when it is tapped.
Group& addButton(const TextMeasurer& texts, Group& parent, const std::string& id, const std::string& label, double x,
                 double y, std::function<void()> onTap) {
    auto& g = parent.add<Group>();
    g.id = id;
    g.setPosition(x, y);
    // The face and its label both sit at the group's origin, so x and y place the middle of the
    // button. The label is added after the face in order to be drawn over it.
    auto& face = g.add<Rect>(200, 40, 8);
    face.setFill(Gradient{Color::rgb255(237, 57, 24), Color::rgb255(237, 116, 43), GradientDirection::Up});
    face.setStroke(Color::white());
    face.setStrokeWidth(1);
    addText(texts, g, label, 18, 0, 0);
    // The callback is moved into the listener, which then owns it for as long as the listener
    // exists. Returning true marks the tap as handled.
    g.addTapListener([onTap = std::move(onTap)](const TapEvent&) {
        onTap();
        return true;
    });
    return g;
}

// Fills the view with a gradient. Both scenes call it before adding anything else, since children
// added later are drawn on top and a background added last would hide them.
void background(Group& view, double w, double h) {
    auto& bg = view.add<Rect>(w, h);
    bg.setPosition(w / 2, h / 2);
    bg.setFill(Gradient{Color::rgb255(20, 60, 40), Color::rgb255(40, 120, 80), GradientDirection::Down});
}

// The first scene. Its buttons, alert and text field all report through setStatus, which rewrites
// one line of text. The name field comes from the platform's native UI and is not inserted into
// the scene's view, so this class has to show, hide and remove it by itself.
class DemoMenu final : public Scene {
public:
    explicit DemoMenu(Engine& engine) : engine_(engine) {}
    // Removing the view does not take the native field with it. field_ is null if create never
    // ran, hence the test.
    ~DemoMenu() override {
        if (field_) field_->remove();
    }

    void create(const SceneEvent&) override {
        Stage& stage = engine_.stage();
        const double w = stage.contentWidth(), h = stage.contentHeight();
        Group& v = view();
        background(v, w, h);
        addText(engine_.textMeasurer(), v, "Tessel demo", 28, w / 2, 50);
        auto& picture = v.add<Image>(stage.directories(), "sim/demo/wicket.png");
        picture.id = "picture";
        picture.setPosition(w / 2, 130);
        // Only a weak pointer is kept: the view owns the text, and late callbacks can find out
        // whether it still exists.
        status_ = addText(engine_.textMeasurer(), v, "Nothing pressed yet", 16, w / 2, 200, Color::rgb255(255, 230, 120)).weak<Text>();

        addButton(engine_.textMeasurer(), v, "press", "Press me", w / 2, 250, [this] { showAlert(); });
        addButton(engine_.textMeasurer(), v, "busy", "Busy", w / 2, 300, [this] { coverForASecond(); });
        addButton(engine_.textMeasurer(), v, "next", "Next", w / 2, 350, [this] {
            engine_.scenes().gotoScene("DemoSecond", SceneOptions{.effect = SceneEffect::Fade, .timeMs = 150});
        });

        addText(engine_.textMeasurer(), v, "Your name", 14, w / 2, 395);
        field_ = engine_.platform().nativeUI().createTextField(w / 2, 425, 220, 30);
        // The script command greet addresses the field by this id, so the two must change
        // together.
        field_->id = "name";
        field_->setPlaceholder("Type your name");
        field_->setReturnKey(ReturnKey::Done);
        field_->setListener([this](const TextInputEvent& e) {
            if (e.phase == TextInputEvent::Phase::Submitted) {
                setStatus("Hello, " + e.text + "!");
                // Passing null takes the keyboard focus from the field once the name has been
                // submitted.
                engine_.platform().nativeUI().setKeyboardFocus(nullptr);
            }
        });
    }

    void show(const SceneEvent& e) override {
        // Acting in the Will phase brings the field back as the transition starts, not after the
        // fade has finished; hide does the same in the other direction.
        if (e.phase == SceneEvent::Phase::Will && field_) field_->setVisible(true);
    }

    void hide(const SceneEvent& e) override {
        if (e.phase == SceneEvent::Phase::Will && field_) field_->setVisible(false);
    }

private:
    void setStatus(const std::string& s) {
        // Does nothing once the text is gone, so callers need no check of their own.
        if (auto t = status_.lock()) t->setText(s);
    }

    void showAlert() {
        engine_.platform().nativeUI().showAlert("Demo", "You pressed the button", {"OK", "Cancel"},
                                                [this](const AlertEvent& e) {
                                                    // Closing the alert without choosing a button is
                                                    // told apart first. Otherwise index counts buttons
                                                    // from 1 in the order given above: 1 is OK and 2 is
                                                    // Cancel.
                                                    if (e.action == AlertEvent::Action::Cancelled)
                                                        setStatus("The alert was closed");
                                                    else
                                                        setStatus(e.index == 1 ? "You chose OK" : "You chose Cancel");
                                                });
    }

    // A modal cover: it swallows every touch until it goes.
    void coverForASecond() {
        Stage& stage = engine_.stage();
        // Added last, so it lies above the buttons, and sized to the whole content area, so no
        // part of them is left uncovered.
        auto& cover = view().add<Rect>(stage.contentWidth(), stage.contentHeight());
        cover.id = "cover";
        cover.setPosition(stage.contentWidth() / 2, stage.contentHeight() / 2);
        cover.setFill(Color::black(0.6));
        // Touches and taps are delivered to separate listeners, so both kinds need one that
        // returns true.
        cover.addTouchListener([](const TouchEvent&) { return true; });
        cover.addTapListener([](const TapEvent&) { return true; });
        setStatus("Busy for a second");
        // The timer must not keep the cover alive: if the view has dropped it before the second is
        // over, lock yields null and the removal is skipped.
        auto weakCover = cover.weak();
        engine_.runtime().after(
            1000,
            [this, weakCover](const TimerEvent&) {
                if (auto c = weakCover.lock()) c->removeSelf();
                setStatus("Ready again");
            },
            &lifetime());
    }

    Engine& engine_;
    std::weak_ptr<Text> status_;
    std::shared_ptr<TextField> field_;
};

// The target of the Next button. It keeps no state beyond the engine reference, and its Back
// button returns to DemoMenu with the same 150 ms fade.
class DemoSecond final : public Scene {
public:
    explicit DemoSecond(Engine& engine) : engine_(engine) {}
    void create(const SceneEvent&) override {
        const double w = engine_.stage().contentWidth(), h = engine_.stage().contentHeight();
        background(view(), w, h);
        addText(engine_.textMeasurer(), view(), "Second scene", 28, w / 2, 80);
        addButton(engine_.textMeasurer(), view(), "back", "Back", w / 2, 200, [this] {
            engine_.scenes().gotoScene("DemoMenu", SceneOptions{.effect = SceneEffect::Fade, .timeMs = 150});
        });
    }

private:
    Engine& engine_;
};

// The running app as the script driver sees it; its one addition is the greet command.
struct RunningDemo final : RunningApp {
    void addCommands(Driver& driver) override {
        // An app's own command made of built-in ones.
        driver.addCommand("greet", [](Driver& d, const ScriptLine& line) {
            if (line.args.size() != 1) return StepResult::fail("usage: greet \"NAME\"");
            // The name is quoted again because execute parses a fresh command line. If typing
            // fails, that result is passed on as it is and the return key is not pressed.
            if (auto r = d.execute("type name " + quoteArg(line.args[0])); !r.ok) return r;
            return d.execute("return name");
        });
    }
};

}  // namespace

// Describes the demo to the simulator. Nothing is created until launch is called with an engine.
SimApp demoApp() {
    SimApp app;
    app.name = "demo";
    app.displayName = "Tessel demo";
    app.launch = [](Engine& engine, const nlohmann::json&, const LaunchOptions&) -> std::unique_ptr<RunningApp> {
        // Both scenes are registered before the first gotoScene, since scenes are looked up by
        // these names, which the buttons use as well. The factories hold the engine by reference,
        // so it has to outlive them.
        engine.scenes().registerScene("DemoMenu", [&engine] { return std::make_unique<DemoMenu>(engine); });
        engine.scenes().registerScene("DemoSecond", [&engine] { return std::make_unique<DemoSecond>(engine); });
        engine.scenes().gotoScene("DemoMenu");
        return std::make_unique<RunningDemo>();
    };
    // The width is 320 on every device, so a 200 wide button centred at 160 spans 60 to 260.
    app.contentWidth = [](const DeviceFacts&) { return 320.0; };
    return app;
}

}  // namespace sim
