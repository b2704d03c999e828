/*
 * Puts a share panel in its own layer on the stage root and passes the chosen service a message, a
 * picture and a link. A button's release goes through press, which hides the panel before share
 * opens the dialog; the hide reports to onCancel, and its completion removes the layer. The
 * picture is not made here: share attaches the file that SharingScreen::create writes, so that has
 * to run first.
 */
#include "utilities/SharingHandler.h"

#include "App.h"
#include "display/Stage.h"
#include "utilities/SharingScreen.h"
#include "utilities/TransparentButton.h"

namespace wickora {

namespace {

using tessel::Color;
using tessel::Gradient;
using tessel::GradientDirection;

// press compares the id, while the label is only shown: on Android the "Facebook" button reads
// "Continue".
struct ShareButton {
    const char* id;
    const char* label;
    tessel::Paint face;
    double offset;  // button heights from the panel's middle
};

}  // namespace

SharingHandler::SharingHandler(App& app) : app_(app) {}

// The stage owns the layer and this class holds it weakly, so without this the buttons would stay
// up with callbacks to a handler that is gone.
SharingHandler::~SharingHandler() {
    if (auto layer = layer_.lock()) layer->removeSelf();
}

std::shared_ptr<tessel::Group> SharingHandler::create(SharingOptions options) {
    // A panel still up (a second "Share" within the capture's delay) is closed as if cancelled,
    // so its caller removes its preview too.
    if (auto old = layer_.lock()) {
        // The hide has to come before the removal, because onCancel is reached through the panel's
        // onCall. The layer then goes at once, without waiting for the slide.
        if (panel_) panel_->hide();
        old->removeSelf();
    }
    const std::string message = messageFor(options.isUserWin);
    const double height = app_.device.isAndroid ? 110 : 220;

    auto layer = std::make_shared<tessel::Group>();
    layer->name = "SharingHandler";
    app_.engine.stage().root().insert(layer);
    layer_ = layer;

    PanelOptions panelOptions;
    panelOptions.location = "bottom";
    panelOptions.width = app_._W;
    panelOptions.height = height;
    panelOptions.speed = 250;
    panelOptions.inEasing = tessel::easing::outExpo;
    panelOptions.outEasing = tessel::easing::outExpo;
    // Choosing a service hides the panel too, so onCancel also runs then, not just for the Cancel
    // button.
    panelOptions.onCall = [onCancel = options.onCancel](bool hiding) {
        if (hiding && onCancel) onCancel(nlohmann::json{{"value", true}});
    };
    // Once slid away, the panel and its backdrop go.
    panelOptions.onComplete = [this, weakLayer = layer_] {
        // The callback checks its own layer, not layer_, which may by then belong to a newer
        // panel. A completion in any state but "hidden" leaves the layer in place.
        auto gone = weakLayer.lock();
        if (!gone || !panel_ || panel_->completeState() != "hidden") return;
        gone->removeSelf();
    };
    panel_ = app_.utility.newPanel(*layer, std::move(panelOptions));
    if (auto* box = panel_->container()) {
        TransparentButtonOptions strip;
        strip.width = app_._W;
        strip.height = height;
        strip.gradient = Gradient{Color::white(0.5), Color::white(0.5), GradientDirection::Up};
        box->add<TransparentButton>(app_, strip);
        addButtons(*box, height, message);
    }
    panel_->show();
    // The panel is not inside this group, so removing the group does not close it.
    return std::make_shared<tessel::Group>();
}

void SharingHandler::addButtons(tessel::Group& panel, double panelHeight, const std::string& message) {
    const tessel::Paint standard = NewButtonOptions{}.fillDefault;
    std::vector<ShareButton> buttons;
    if (app_.device.isAndroid) {
        // With buttons 31 high, the offsets of 0.75 put the two at 23.25 above and below the
        // middle.
        buttons = {{"Facebook", "Continue", Gradient{Color::rgb255(24, 104, 237), Color::rgb255(88, 151, 255), GradientDirection::Up}, -0.75},
                   {"Cancel", "Cancel", standard, 0.75}};
    } else {
        // Facebook a third of the panel above the middle, the others 1.4 button heights apart.
        const double first = -panelHeight / 3 / kButtonHeight;
        // For the height of 220, first is -220 / 3 / 31, about -2.37, so the four buttons sit at
        // about -73.3, -29.9, 13.5 and 56.9 from the middle.
        buttons = {{"Facebook", "Facebook", Color::rgb255(69, 101, 167), first},
                   {"Twitter", "Twitter", Color::rgb255(0, 172, 237), first + 1.4},
                   {"Email", "Email", Gradient{Color::rgb255(75, 50, 20), Color::rgb255(70, 45, 28), GradientDirection::Up}, first + 2.8},
                   {"Cancel", "Cancel", standard, first + 4.2}};
    }
    for (const auto& b : buttons) {
        NewButtonOptions options;
        options.id = b.id;
        options.label = b.label;
        options.width = kButtonWidth;
        options.height = kButtonHeight;
        options.fillDefault = b.face;
        options.fillOver = Gradient{Color::rgb255(24, 24, 24), Color::rgb255(90, 90, 90), GradientDirection::Up};
        // The message is captured by value because the button outlives this call.
        options.onRelease = [this, message](const ButtonEvent& e) {
            press(e.target->id, message);
            return true;
        };
        auto& button = app_.newButton.create(panel, options);
        button.setPosition(0, b.offset * kButtonHeight);
    }
}

// "Cancel" matches none of the services below, so it only plays the tap and hides the panel.
// "Email" maps to the service name "mail".
void SharingHandler::press(const std::string& id, const std::string& message) {
    app_.SOUND.play("btnTap");
    if (panel_) panel_->hide();
    if (id == "Facebook") share("facebook", message);
    if (id == "Twitter") share("twitter", message);
    if (id == "Email") share("mail", message);
}

void SharingHandler::share(const std::string& service, const std::string& message) {
    auto& native = app_.engine.platform().nativeUI();
    // Asked before the request is built, so an unavailable service ends in an alert and no dialog
    // opens.
    if (!native.canShowShare(service)) {
        app_.utility.showAlert("Wickora",
                               app_.device.isSimulator
                                   ? std::string(kSimulatorMessage)
                                   : "Cannot send " + service + " message.Please setup your " + service +
                                         " account or check your network connection.",
                               {"OK"});
        return;
    }
    tessel::ShareRequest request;
    request.service = service;
    request.images = {{SharingScreen::kShareFile, tessel::BaseDir::Temporary}};
    // Mail carries the link inside its text; the social services get it as a separate URL, with
    // the message unchanged.
    if (service == "mail") {
        request.message = mailBody(message, app_.settings.storeLink);
    } else {
        request.message = message;
        request.urls = {app_.settings.storeLink};
    }
    native.showShare(std::move(request));
}

}  // namespace wickora
