/*
 * Runs an Engine in a GTK window on the desktop and supplies the services it asks a platform for.
 * Impl builds the window first, then the dialogs, then the services that lean on both, and leaves
 * slow start-up work until the first frame is drawn. Window hooks and the public calls for
 * automation meet in the same Impl methods, so a simulated key, minimise or close takes the same
 * path as a real one. Two flags steer the life cycle: suspended filters repeated minimise reports,
 * and open ends the loops in run() and pump() once it turns false.
 */
#include "platform/gtk/GtkPlatform.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "platform/gtk/Dialogs.h"
#include "platform/gtk/GtkNativeUI.h"
#include "platform/gtk/DesktopNotifier.h"
#include "platform/gtk/RelayPush.h"
#include "platform/gtk/SdlAudio.h"
#include "platform/gtk/SimServices.h"
#include "platform/standin/StandinServices.h"
#include "render/Fonts.h"
#include "platform/gtk/SimWindow.h"

namespace tessel::gtk {

// Owns everything behind the platform. Members are destroyed in reverse order of declaration, so
// moving one changes what its neighbours can still reach while they shut down.
struct GtkPlatform::Impl {
    Impl(Engine& e, GtkOptions o);

    void onKey(const KeyEvent& key);
    void onMinimised(bool suspended);
    void closeWindow();
    void updateTitle();
    void addLog(const std::string& line);
    void startBackgroundWork();
    DesktopNotifier& desktop();
    // The folder above the documents directory; the outbox, the analytics log and the file
    // credential store go here unless the options say otherwise.
    std::filesystem::path dataDir() const { return engine.directories().documents.parent_path(); }

    Engine& engine;
    GtkOptions options;
    // Goes false once, in closeWindow(), and is never set back.
    bool open = true;
    bool suspended = false;
    std::vector<std::string> logLines;
    // Creation order matters: widgets and services need the window and its dialogs.
    std::unique_ptr<SimWindow> window;
    std::unique_ptr<DialogHost> dialogs;
    std::unique_ptr<ShareStandIn> share;
    std::unique_ptr<GtkNativeUI> ui;
    std::unique_ptr<SdlAudio> audio;
    std::unique_ptr<RelayPush> push;
    // Null until desktop() is first called.
    std::unique_ptr<DesktopNotifier> notifier;
    // Numbers the reminders, so each has its own key: local-1, local-2 and so on.
    int localShown = 0;
    std::unique_ptr<FileAnalytics> analytics;
    std::unique_ptr<ProbeConnectivity> connectivity;
    std::unique_ptr<standin::StandInFacebook> facebook;
    // Stays null without options.hasStore, and purchases() then returns null.
    std::unique_ptr<standin::SimulatedStore> store;
    std::unique_ptr<CredentialStore> credentials;
    Lifetime life;  // last: callbacks bound to it end before anything above goes
};

// Should the window never draw (never shown by the desktop, say), the work still starts.
constexpr double kBackgroundWorkLatestMs = 3000;

GtkPlatform::Impl::Impl(Engine& e, GtkOptions o) : engine(e), options(std::move(o)) {
    // Settled before anything is built, because the window, the rate dialog and the notifications
    // all take this title.
    if (options.title.empty()) options.title = e.appName();
    WindowHooks hooks;
    hooks.key = [this](const KeyEvent& k) { onKey(k); };
    hooks.minimised = [this](bool on) { onMinimised(on); };
    hooks.closeRequested = [this] { closeWindow(); };
    // The window pointer is still null while SimWindow's constructor runs, hence the check.
    hooks.touchesBlocked = [this] { return window && window->spinnerShown(); };
    hooks.firstFrameDrawn = [this] {
        if (options.firstFrameDrawn) options.firstFrameDrawn();
    };
    hooks.afterFirstFrame = [this] { startBackgroundWork(); };
    window = std::make_unique<SimWindow>(engine, options.title, std::move(hooks), options.visible);
    dialogs = std::make_unique<DialogHost>(engine.runtime(), window->toplevel());
    share = std::make_unique<ShareStandIn>(engine.runtime(), *dialogs, engine.directories(),
                                           options.shareOutbox.empty() ? dataDir() / "outbox" : options.shareOutbox,
                                           options.share, options.launchUrls);
    share->log = [this](const std::string& line) { addLog(line); };
    // Holds references to the window, dialogs and share, so all three must exist by now and
    // outlive it.
    ui = std::make_unique<GtkNativeUI>(engine.runtime(), *window, *dialogs, *share, options.title, options.launchUrls);
    ui->log = [this](const std::string& line) { addLog(line); };
    ui->cameraPicture = options.cameraPicture;
    ui->webKitLibrary = options.webKitLibrary;
    ui->directories = &engine.directories();
    audio = std::make_unique<SdlAudio>(engine.runtime(), engine.directories(),
                                       [this](const std::string& line) { addLog(line); });

    RelayPush::Hooks ph;
    ph.badgeChanged = [this](int) { updateTitle(); };
    // A fired reminder shows on the desktop, as on a phone's lock screen; with no desktop to
    // reach (no session bus), over the window.
    ph.showNotification = [this](const std::string& text) {
        // When show() reports failure the text goes to a banner instead, so a reminder is not lost
        // without a session bus.
        if (!desktop().show(options.title, text, "local-" + std::to_string(++localShown))) window->showBanner(text);
    };
    ph.log = [this](const std::string& line) { addLog(line); };
    // The key given here comes back through the notifier's onClick, which hands it to openAway().
    ph.showAway = [this](const std::string& alert, const std::string& key) {
        return desktop().show(options.title, alert, key);
    };
    push = std::make_unique<RelayPush>(engine, options.pushToken, options.pushRelayUrl, std::move(ph));

    analytics = std::make_unique<FileAnalytics>(options.analyticsLog.empty() ? dataDir() / "analytics.log"
                                                                              : options.analyticsLog);
    // Only built here; probing begins with start() in startBackgroundWork().
    connectivity = std::make_unique<ProbeConnectivity>(engine, options.probeUrl);
    // The stand-ins ask the simulator's user in a dialog.
    standin::AskUser ask = [this](const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons, std::function<void(int)> answer,
                                  const Lifetime* owner) {
        dialogs->open(title, message, buttons, std::move(answer), owner);
    };
    facebook = std::make_unique<standin::StandInFacebook>(engine.runtime(), engine.network(), options.facebookUrl, ask,
                                                          options.facebookTestPersons);
    if (options.hasStore) store = std::make_unique<standin::SimulatedStore>(engine.runtime(), options.storeName, ask);
    if (options.useKeyring) credentials = makeKeyringCredentialStore(e.appName(), dataDir().string());
    // Fallback for when the keyring is not wanted or gives no store; credentials() dereferences
    // the pointer, so it must not stay null.
    if (!credentials) credentials = makeFileCredentialStore(dataDir() / "private");
    if (!options.visible) {
        startBackgroundWork();  // no window will draw
    } else {
        // Wall clock, because a virtual clock moves only when pump() advances it. Bound to life,
        // so the timer cannot reach an Impl that is gone.
        engine.runtime().afterOnWallClock(kBackgroundWorkLatestMs, [this](const TimerEvent&) { startBackgroundWork(); }, &life);
    }
}

// What can wait until the window shows: libraries loaded now would queue with the window's own
// start-up for the loader and the processor.
void GtkPlatform::Impl::startBackgroundWork() {
    // With a visible window both the first frame and the latest-start timer lead here, and nothing
    // cancels the timer, so each of these steps has to bear being repeated.
    engine.network().transport().warmUp();
    connectivity->start();
    push->start();
    audio->allowDecoding();  // the sounds asked for at start-up, off the first frame's path
    beginFontSetup(engine.directories().resource);  // unless a text has needed the fonts already
}

// Made at the first notification: reaching the session bus would slow the launch.
DesktopNotifier& GtkPlatform::Impl::desktop() {
    if (!notifier) {
        notifier = std::make_unique<DesktopNotifier>(options.title);
        // A click brings the app back and, for a push, opens it with that push.
        notifier->onClick = [this](const std::string& clicked) {
            // The order matters: the app gets its resume event before the push is opened, so it
            // does not handle the push while it still counts as suspended.
            window->present();
            onMinimised(false);
            push->openAway(clicked);
        };
    }
    return *notifier;
}

// Lines are kept for logLines() whether or not they are echoed to stderr.
void GtkPlatform::Impl::addLog(const std::string& line) {
    logLines.push_back(line);
    if (options.echoLog) std::cerr << line << '\n';
}

// Reads push and window, so it may run only after the constructor has set both. A badge of 3 turns
// "Game" into "Game (3)"; zero shows the plain title.
void GtkPlatform::Impl::updateTitle() {
    const int badge = push->badge();
    window->setTitle(badge > 0 ? options.title + " (" + std::to_string(badge) + ")" : options.title);
}

void GtkPlatform::Impl::onKey(const KeyEvent& key) {
    // Only Android devices have the hardware back key.
    if (engine.device().platformName != "Android") return;
    bool consumed = false;
    engine.runtime().runGuarded("key", [&] { consumed = engine.events().key.emit(key); });
    // Shows at once what the key handlers changed.
    window->present();
    // Acts on release only, and only if no handler consumed the key, so one press of back cannot
    // close the app twice.
    if (!consumed && key.keyName == "back" && key.phase == KeyEvent::Phase::Up) closeWindow();  // leaves the app
}

// Reached from the window's hook, minimise(), sendSystemEvent() and a notification click, which
// may report the same change twice; a state already held is ignored, so the app sees suspend and
// resume in turn.
void GtkPlatform::Impl::onMinimised(bool on) {
    if (on == suspended) return;
    suspended = on;
    // Push learns the new state before the app's handlers run, so whatever they trigger already
    // finds it right.
    push->setForeground(!on);
    SystemEvent e;
    e.type = on ? SystemEvent::Type::ApplicationSuspend : SystemEvent::Type::ApplicationResume;
    engine.runtime().runGuarded("system", [&] { engine.events().system.emit(e); });
}

void GtkPlatform::Impl::closeWindow() {
    if (!open) return;
    // Cleared before the event goes out: an exit handler that calls exitApp() comes back here and
    // returns at once instead of sending a second exit event.
    open = false;
    SystemEvent e;
    e.type = SystemEvent::Type::ApplicationExit;
    engine.runtime().runGuarded("system", [&] { engine.events().system.emit(e); });
    // Hidden, not destroyed, because the services still refer to the window until Impl itself
    // goes.
    gtk_widget_hide(GTK_WIDGET(window->toplevel()));
}

// ---- GtkPlatform ----------------------------------------------------------------------------

GtkPlatform::GtkPlatform(Engine& engine, GtkOptions options) {
    // Unlike gtk_init(), this reports a missing display instead of ending the process. It must
    // succeed before Impl creates any widget.
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("the simulator window needs a display: none could be opened (is DISPLAY set?)");
    impl_ = std::make_unique<Impl>(engine, std::move(options));
}

// Defined here because destroying impl_ needs the complete Impl type.
GtkPlatform::~GtkPlatform() = default;

PlatformFactory GtkPlatform::factory(GtkOptions options) {
    // The options are captured by value and copied for each engine, so one factory can serve
    // several.
    return [options](Engine& engine) -> std::unique_ptr<Platform> {
        return std::make_unique<GtkPlatform>(engine, options);
    };
}

// Null when the engine runs on another platform.
GtkPlatform* GtkPlatform::of(Engine& engine) { return dynamic_cast<GtkPlatform*>(&engine.platform()); }

NativeUI& GtkPlatform::nativeUI() { return *impl_->ui; }
Audio& GtkPlatform::audio() { return *impl_->audio; }
PurchaseService* GtkPlatform::purchases() { return impl_->store.get(); }
PushService& GtkPlatform::push() { return *impl_->push; }
Analytics& GtkPlatform::analytics() { return *impl_->analytics; }
Connectivity& GtkPlatform::connectivity() { return *impl_->connectivity; }
FacebookService& GtkPlatform::facebook() { return *impl_->facebook; }
CredentialStore& GtkPlatform::credentials() { return *impl_->credentials; }
void GtkPlatform::log(const std::string& line) { impl_->addLog(line); }
void GtkPlatform::exitApp() { impl_->closeWindow(); }

std::optional<AlertInfo> GtkPlatform::openAlert() const { return impl_->dialogs->top(); }
bool GtkPlatform::pressAlertButton(const std::string& label) { return impl_->dialogs->press(label); }
bool GtkPlatform::cancelAlert() { return impl_->dialogs->cancelTop(); }

std::vector<FieldInfo> GtkPlatform::fields() const {
    std::vector<FieldInfo> out;
    for (EntryField* f : impl_->ui->liveFields()) out.push_back(f->info());
    return out;
}

// False for an unknown, removed or hidden field. Otherwise the text passes through the real entry,
// and the app gets its events as for typing.
bool GtkPlatform::typeInto(const std::string& fieldId, const std::string& text) {
    EntryField* f = impl_->ui->field(fieldId);
    if (!f || !f->isVisible()) return false;
    f->typeText(text);
    return true;
}

bool GtkPlatform::submitField(const std::string& fieldId) {
    EntryField* f = impl_->ui->field(fieldId);
    if (!f || !f->isVisible()) return false;
    f->submit();
    return true;
}

std::vector<WebViewInfo> GtkPlatform::webViews() const {
    std::vector<WebViewInfo> out;
    for (WebKitView* v : impl_->ui->liveViews()) out.push_back(v->info());
    return out;
}

void GtkPlatform::sendKey(const KeyEvent& key) { impl_->onKey(key); }

void GtkPlatform::sendSystemEvent(const SystemEvent& e) {
    // Suspend, resume and exit take the route of the real window, so the flags stay right and
    // repeats are dropped; other events go straight to the listeners.
    if (e.type == SystemEvent::Type::ApplicationSuspend || e.type == SystemEvent::Type::ApplicationResume) {
        impl_->onMinimised(e.type == SystemEvent::Type::ApplicationSuspend);
        return;
    }
    if (e.type == SystemEvent::Type::ApplicationExit) {
        impl_->closeWindow();
        return;
    }
    impl_->engine.runtime().runGuarded("system", [&] { impl_->engine.events().system.emit(e); });
}

void GtkPlatform::deliverPush(const NotificationEvent& e) { impl_->push->deliver(e); }

bool GtkPlatform::screenshot(const std::string& pngPath) {
    impl_->window->present();
    // With 0 ms a virtual clock does not advance, so taking a picture does not move the app's
    // time.
    pump(0);  // let GTK draw what is pending first
    impl_->window->flushDraw();
    return impl_->window->screenshot(pngPath);
}

std::vector<std::string> GtkPlatform::openedUrls() const { return impl_->ui->openedUrls(); }

bool GtkPlatform::isOpen() const { return impl_->open; }

// Lets the app run for ms milliseconds. A virtual clock is advanced in steps without waiting;
// otherwise the call blocks in the GLib loop until the time is up or the window closes.
bool GtkPlatform::pump(double ms) {
    GMainContext* ctx = g_main_context_default();
    Runtime& rt = impl_->engine.runtime();
    if (rt.clock().isVirtual()) {
        // Time moves only as told: a frame at a time, with GTK's events between frames.
        double left = ms;
        // The body runs at least once, so pump(0) still handles pending events and presents.
        do {
            while (g_main_context_pending(ctx)) g_main_context_iteration(ctx, FALSE);
            // The last slice is whatever remains: with a frame of 20 ms, 50 ms would go as 20, 20
            // and 10.
            const double slice = std::min(left, Runtime::kFrameMs);
            if (slice > 0) rt.advance(slice);
            impl_->window->present();
            left -= slice;
        } while (left > 0 && impl_->open);
        while (g_main_context_pending(ctx)) g_main_context_iteration(ctx, FALSE);
        return true;
    }
    // GLib's monotonic time is in microseconds, so 250 ms adds 250000.
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(ms * 1000);
    while (g_main_context_pending(ctx)) g_main_context_iteration(ctx, FALSE);
    // A wake-up at the deadline, so a blocking iteration never waits for the next frame tick.
    bool due = false;
    // Rounded up so that the wake-up does not come before the deadline: 16.7 ms becomes 17.
    GSource* wake = g_timeout_source_new(static_cast<guint>(std::max(0.0, std::ceil(ms))));
    g_source_set_callback(
        wake, [](gpointer flag) { *static_cast<bool*>(flag) = true; return G_SOURCE_REMOVE; }, &due, nullptr);
    g_source_attach(wake, ctx);
    while (impl_->open && !due && g_get_monotonic_time() < deadline) g_main_context_iteration(ctx, TRUE);
    // The callback writes to the local variable due, so the source must be gone before this
    // function returns; closing the window can end the loop with the timer still pending.
    // Destroying a source that has already fired does no harm.
    g_source_destroy(wake);
    g_source_unref(wake);
    return true;
}

// Blocks between events and returns once closeWindow() clears open.
int GtkPlatform::run() {
    while (impl_->open) g_main_context_iteration(nullptr, TRUE);
    return 0;
}

void GtkPlatform::close() { impl_->closeWindow(); }

double GtkPlatform::firstFrameMs() const { return impl_->window->firstFrameMs(); }

void GtkPlatform::mouse(int button, bool down, double px, double py, bool ctrl) {
    // Only the primary button acts as a touch.
    if (button != 1) return;
    if (down)
        impl_->window->mousePress(px, py, ctrl);
    else
        impl_->window->mouseRelease(px, py);
}

void GtkPlatform::mouseMove(double px, double py) { impl_->window->mouseMotion(px, py); }

void GtkPlatform::minimise(bool on) {
    GtkWindow* w = impl_->window->toplevel();
    if (on)
        gtk_window_iconify(w);
    else
        gtk_window_deiconify(w);
    // Without a window manager nothing answers the request: report the change ourselves.
    impl_->onMinimised(on);
}

std::vector<std::string> GtkPlatform::logLines() const {
    // Analytics lines come first and log lines after them; the two are not merged by time.
    std::vector<std::string> out = impl_->analytics->lines();
    out.insert(out.end(), impl_->logLines.begin(), impl_->logLines.end());
    return out;
}

}  // namespace tessel::gtk
