/*
 * Builds the set of recording services for one engine and connects them to two kinds of caller.
 * The engine reaches them through the Platform interface, while tests and the driver use the
 * inspection methods, and both end at the same objects inside Impl. Most methods are plain
 * forwarding; the ones with logic of their own handle exit, logging, reachability and screenshots.
 * A screenshot renders the engine's stage with the native widgets painted over it by the overlay.
 */
#include "platform/headless/HeadlessPlatform.h"

#include <iostream>

#include "platform/HeapPages.h"
#include "platform/headless/HeadlessAutomation.h"
#include "platform/headless/HeadlessNativeUI.h"
#include "platform/headless/HeadlessServices.h"
#include "platform/headless/NativeOverlay.h"

namespace tessel::headless {

// Owns every service. Members are initialised in the order they are declared, not in the order of
// the initialiser list, so engine and options must stay ahead of the services built from them, and
// native ahead of overlay, which refers to it.
struct HeadlessPlatform::Impl {
    bool exited = false;
    // o is moved into options first, so the later initialisers read options and never o. The
    // platform's impl_ is not set until this constructor returns; whoever receives self here may
    // keep the reference but must not call through it yet.
    Impl(Engine& e, HeadlessOptions o, HeadlessPlatform& self)
        : engine(e),
          options(std::move(o)),
          native(e.runtime(), e.directories(), options.shareServices),
          audio(e.runtime(), e.directories(), options.soundDurationMs),
          store(e.runtime(), options.storeName),
          push(e.runtime(), options.pushToken),
          connectivity(e.runtime(), options.online),
          facebook(e.runtime(), e.network(), options.facebookUrl),
          // Headless runs never touch the desktop keyring: the owner-only file store.
          credentials(makeFileCredentialStore(e.privateDirectory())),
          overlay(native),
          automation(e, self) {
        facebook.configure(options.facebookToken, options.facebookTestPerson);
        // Only the camera has a start-up option. The photo library has no picture until
        // setPickerAnswer() supplies one.
        native.setPickerAnswer(PictureSource::Camera, options.cameraPicture);
    }

    Engine& engine;
    HeadlessOptions options;
    HeadlessNativeUI native;
    HeadlessAudio audio;
    standin::SimulatedStore store;
    HeadlessPush push;
    RecordingAnalytics analytics;
    HeadlessConnectivity connectivity;
    standin::StandInFacebook facebook;
    std::unique_ptr<CredentialStore> credentials;
    NativeOverlay overlay;
    HeadlessAutomation automation;
    std::unique_ptr<Renderer> renderer;  // made on the first screenshot
    std::vector<std::string> logLines;
};

HeadlessPlatform::HeadlessPlatform(Engine& engine, HeadlessOptions options)
    : impl_(std::make_unique<Impl>(engine, std::move(options), *this)) {
    // Screenshots draw with the heap the simulator's window has, so benchmarks time what ships.
    useLargePagesForPictures();
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it.
HeadlessPlatform::~HeadlessPlatform() = default;

// The options are captured by value and copied again for each engine, so one factory can build
// several platforms that don't share settings.
PlatformFactory HeadlessPlatform::factory(HeadlessOptions options) {
    return [options](Engine& engine) -> std::unique_ptr<Platform> {
        return std::make_unique<HeadlessPlatform>(engine, options);
    };
}

// A pointer cast gives null for another kind of platform, where a reference cast would throw.
HeadlessPlatform* HeadlessPlatform::of(Engine& engine) { return dynamic_cast<HeadlessPlatform*>(&engine.platform()); }

NativeUI& HeadlessPlatform::nativeUI() { return impl_->native; }
Audio& HeadlessPlatform::audio() { return impl_->audio; }
// The store object exists either way; hasStore only decides whether the app gets to see it.
// purchasesMade() and setNextPurchaseState() therefore work without it.
PurchaseService* HeadlessPlatform::purchases() { return impl_->options.hasStore ? &impl_->store : nullptr; }
PushService& HeadlessPlatform::push() { return impl_->push; }
Analytics& HeadlessPlatform::analytics() { return impl_->analytics; }
Connectivity& HeadlessPlatform::connectivity() { return impl_->connectivity; }
FacebookService& HeadlessPlatform::facebook() { return impl_->facebook; }
CredentialStore& HeadlessPlatform::credentials() { return *impl_->credentials; }
Automation& HeadlessPlatform::automation() { return impl_->automation; }

// The flag is set before the event goes out, so a listener that calls exitApp() again returns at
// the first line and the exit event is sent once.
void HeadlessPlatform::exitApp() {
    if (impl_->exited) return;
    impl_->exited = true;
    SystemEvent e;
    e.type = SystemEvent::Type::ApplicationExit;
    impl_->automation.sendSystemEvent(e);
}

bool HeadlessPlatform::exitRequested() const { return impl_->exited; }

// Each line is kept whether or not it is echoed. The echo option is read on every call, so
// setEchoLog() takes effect from the next line on.
void HeadlessPlatform::log(const std::string& line) {
    impl_->logLines.push_back(line);
    if (impl_->options.echoLog) std::cerr << line << '\n';
}

const std::vector<RecordedAlert>& HeadlessPlatform::alerts() const { return impl_->native.alerts(); }
const RecordedAlert* HeadlessPlatform::openAlert() const { return impl_->native.openAlert(); }
bool HeadlessPlatform::pressAlertButton(const std::string& label) { return impl_->native.pressButton(label); }
bool HeadlessPlatform::pressAlertButton(int index) { return impl_->native.pressButton(index); }

// The answer says whether an alert was open to be cancelled; with none open nothing happens.
bool HeadlessPlatform::cancelOpenAlert() {
    const RecordedAlert* a = openAlert();
    if (!a) return false;
    impl_->native.cancelAlert(a->id);
    return true;
}

std::vector<HeadlessTextField*> HeadlessPlatform::textFields() const { return impl_->native.fields(); }

// If several live fields share an id, the first in the list wins.
HeadlessTextField* HeadlessPlatform::textField(const std::string& id) const {
    for (auto* f : impl_->native.fields())
        if (f->id == id) return f;
    return nullptr;
}

HeadlessTextField* HeadlessPlatform::keyboardFocus() const { return impl_->native.keyboardFocus(); }
std::vector<HeadlessWebView*> HeadlessPlatform::webViews() const { return impl_->native.webViews(); }
bool HeadlessPlatform::activityIndicatorShown() const { return impl_->native.indicatorShown(); }
bool HeadlessPlatform::statusBarHidden() const { return impl_->native.statusBarHidden(); }

const std::vector<RecordedSound>& HeadlessPlatform::soundsPlayed() const { return impl_->audio.played(); }
const std::vector<std::string>& HeadlessPlatform::openedUrls() const { return impl_->native.openedUrls(); }
const std::vector<std::string>& HeadlessPlatform::ratePopups() const { return impl_->native.ratePopups(); }
const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& HeadlessPlatform::analyticsEvents()
    const {
    return impl_->analytics.events();
}
const std::string& HeadlessPlatform::analyticsKey() const { return impl_->analytics.key(); }
const std::vector<std::string>& HeadlessPlatform::logLines() const { return impl_->logLines; }
const std::vector<ShareRequest>& HeadlessPlatform::shares() const { return impl_->native.shares(); }
void HeadlessPlatform::setShareServices(std::vector<std::string> services) {
    impl_->native.setShareServices(std::move(services));
}
void HeadlessPlatform::setPickerAnswer(PictureSource source, std::optional<std::filesystem::path> file) {
    impl_->native.setPickerAnswer(source, std::move(file));
}
int HeadlessPlatform::pickersOpened() const { return impl_->native.pickersOpened(); }
void HeadlessPlatform::refuseUrlsStartingWith(std::string prefix) { impl_->native.refuseUrlsStartingWith(std::move(prefix)); }
// Returned by value, so the caller holds a snapshot that later scheduling or firing doesn't
// change.
std::vector<LocalNotificationSpec> HeadlessPlatform::scheduledLocal() const { return impl_->push.pending(); }
const std::vector<RecordedPurchase>& HeadlessPlatform::purchasesMade() const { return impl_->store.purchases(); }
const std::vector<std::string>& HeadlessPlatform::facebookRequests() const { return impl_->facebook.requests(); }
const std::vector<KeyEvent>& HeadlessPlatform::unconsumedKeys() const { return impl_->automation.unconsumedKeys(); }

void HeadlessPlatform::deliverPush(const NotificationEvent& e) { impl_->push.deliver(e); }
int HeadlessPlatform::pushRegistrations() const { return impl_->push.registrations(); }
void HeadlessPlatform::setNextPurchaseState(StoreTransaction::State s) { impl_->store.setNextState(s); }
// Two places hold this state: the connectivity probe's answer and the engine's network. They are
// changed together, or a probe could report a connection that requests don't have.
void HeadlessPlatform::setOnline(bool on) {
    impl_->connectivity.setOnline(on);
    impl_->engine.network().setReachable(on);
}
void HeadlessPlatform::setFacebookLogin(std::string token, std::string testPerson) {
    impl_->facebook.configure(std::move(token), std::move(testPerson));
}
void HeadlessPlatform::setEchoLog(bool on) { impl_->options.echoLog = on; }
void HeadlessPlatform::setForeground(bool on) { impl_->push.setForeground(on); }

OverlayPainter& HeadlessPlatform::overlay() { return impl_->overlay; }

// For "shots/a.png" the directory "shots" is created first; a bare "a.png" has no parent and skips
// that step. The error code keeps a failed creation from throwing, and the method's result is that
// of writing the PNG.
bool HeadlessPlatform::screenshot(const std::string& pngPath) {
    std::error_code ec;
    auto parent = std::filesystem::path(pngPath).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // Kept for later calls, so only the first screenshot pays for building a renderer.
    if (!impl_->renderer) impl_->renderer = std::make_unique<Renderer>(impl_->engine.directories());
    PixelBuffer pixels;
    impl_->renderer->renderStage(impl_->engine.stage(), pixels, &impl_->overlay);
    impl_->renderer->betweenFrames(impl_->engine.stage());
    return impl_->renderer->writePng(pixels, pngPath);
}

}  // namespace tessel::headless
