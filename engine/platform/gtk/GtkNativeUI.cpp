#include "platform/gtk/GtkNativeUI.h"

#include <algorithm>

#include "platform/gtk/PictureChooser.h"

namespace tessel::gtk {

namespace {
// Addresses the desktop may open for the app; anything else (files, custom schemes) is refused.
bool isOpenableScheme(const std::string& url) {
    for (const char* scheme : {"http://", "https://", "mailto:", "tel:", "sms:"}) {
        if (g_ascii_strncasecmp(url.c_str(), scheme, std::char_traits<char>::length(scheme)) == 0) return true;
    }
    return false;
}

// Stands in when WebKit cannot be loaded: shows and loads nothing.
class BlankWebView final : public WebView {
public:
    void load(const std::string&) override {}
    void setListener(UrlRequestListener) override {}
    void remove() override {}
    std::string currentUrl() const override { return {}; }
};

template <class T>
std::vector<T*> live(std::vector<std::weak_ptr<T>>& list) {
    std::erase_if(list, [](const auto& w) { auto p = w.lock(); return !p || p->isRemoved(); });
    std::vector<T*> out;
    for (auto& w : list) out.push_back(w.lock().get());
    return out;
}
}  // namespace

GtkNativeUI::GtkNativeUI(Runtime& runtime, SimWindow& window, DialogHost& dialogs, ShareStandIn& share,
                         std::string appName, bool launchUrls)
    : runtime_(runtime),
      window_(window),
      dialogs_(dialogs),
      share_(share),
      appName_(std::move(appName)),
      launchUrls_(launchUrls) {
    // A tap into a field puts the cursor there; it does not select what is already written.
    g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE, nullptr);
}

GtkNativeUI::~GtkNativeUI() {
    for (auto& w : views_)
        if (auto v = w.lock()) v->remove();
    for (auto& w : fields_)
        if (auto f = w.lock()) f->remove();
    if (webContext_) g_object_unref(webContext_);
}

AlertId GtkNativeUI::showAlert(const std::string& title, const std::string& message,
                               const std::vector<std::string>& buttons, AlertListener listener) {
    if (appAlert_) dialogs_.cancel(appAlert_);  // one alert at a time: the open one is cancelled
    const AlertId id = ++lastAlert_;
    auto onClose = [this, id, listener = std::move(listener)](int index) {
        alerts_.erase(id);
        if (!listener) return;
        AlertEvent e;
        e.action = index > 0 ? AlertEvent::Action::Clicked : AlertEvent::Action::Cancelled;
        e.index = index;
        runtime_.runGuarded("alert", [&] { listener(e); });
    };
    const DialogId d = dialogs_.open(title, message, buttons, std::move(onClose), &life_);
    alerts_[id] = d;
    appAlert_ = d;
    return id;
}

void GtkNativeUI::cancelAlert(AlertId id) {
    auto it = alerts_.find(id);
    if (it == alerts_.end()) return;
    if (appAlert_ == it->second) appAlert_ = 0;
    dialogs_.cancel(it->second);
}

std::shared_ptr<TextField> GtkNativeUI::createTextField(double x, double y, double w, double h) {
    auto f = std::make_shared<EntryField>(runtime_, window_.layer(), x, y, w, h);
    fields_.push_back(f);
    return f;
}

void GtkNativeUI::setKeyboardFocus(TextField* field) {
    for (EntryField* f : liveFields()) {
        if (f == field) {
            f->focus();
            return;
        }
    }
    gtk_window_set_focus(window_.toplevel(), nullptr);  // null or unknown: the keyboard goes away
}

std::shared_ptr<WebView> GtkNativeUI::createWebView(double x, double y, double w, double h) {
    std::string error;
    if (!webkit_.open(webKitLibrary.c_str(), error)) {
        // Said over the window too: a blank space where a page belongs would puzzle whoever runs it.
        if (log) log("web view: " + error);
        window_.showBanner("Web pages cannot be shown: " + error);
        return std::make_shared<BlankWebView>();
    }
    // Ephemeral: nothing of one run's browsing is kept on disk or shared between instances.
    if (!webContext_) webContext_ = webkit_.newEphemeralContext();
    auto v = std::make_shared<WebKitView>(runtime_, window_.layer(), webkit_, webContext_, x, y, w, h);
    views_.push_back(v);
    return v;
}

bool GtkNativeUI::openUrl(const std::string& url) {
    openedUrls_.push_back(url);
    if (!isOpenableScheme(url)) {
        if (log) log("openUrl: refused an address that is not web, mail or phone");
        return false;
    }
    if (!launchUrls_) return true;
    GError* err = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err);
    if (err) {
        if (log) log(std::string("openUrl: the desktop could not open it: ") + err->message);
        g_error_free(err);
    }
    return ok;
}

bool GtkNativeUI::showRatePopup(const std::string&) {
    // The store id is a build setting: it is not shown.
    dialogs_.open("Rate " + appName_, "If you enjoy " + appName_ + ", please take a moment to rate it in the store.",
                  {"Rate Now", "Not Now"}, nullptr);
    return true;
}

bool GtkNativeUI::canShowShare(const std::string& service) const { return share_.canShow(service); }

bool GtkNativeUI::showShare(ShareRequest request) { return share_.show(std::move(request)); }

std::vector<EntryField*> GtkNativeUI::liveFields() const {
    return live(fields_);
}

EntryField* GtkNativeUI::field(const std::string& id) const {
    for (EntryField* f : liveFields())
        if (f->id == id) return f;
    return nullptr;
}

std::vector<WebKitView*> GtkNativeUI::liveViews() const {
    return live(views_);
}

void GtkNativeUI::pickPicture(PictureSource source, const std::string& tempName, PicturePickListener listener) {
    // Copies the chosen file in and answers on the event loop, as every native answer comes.
    auto deliver = [this, tempName, listener = std::move(listener)](std::optional<std::string> file) {
        PickedPicture picked;
        if (file && directories) {
            picked.outcome = files::importFile(*directories, *file, tempName, BaseDir::Temporary, picked.error)
                                 ? PickedPicture::Outcome::Picked
                                 : PickedPicture::Outcome::Failed;
            if (picked.outcome == PickedPicture::Outcome::Picked) picked.file = tempName;
        }
        runtime_.defer(
            [listener, picked] {
                if (listener) listener(picked);
            },
            &life_);
    };
    if (source == PictureSource::Camera) {
        deliver(cameraPicture ? std::optional<std::string>(cameraPicture->string()) : std::nullopt);
        return;
    }
    openPictureChooser(window_.toplevel(), std::move(deliver));
}

}  // namespace tessel::gtk
