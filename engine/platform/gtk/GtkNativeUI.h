#pragma once
// NativeUI on real GTK widgets: alerts as modal dialogs, fields as entries, the web view as
// WebKit, the activity indicator as a spinner; web and mail addresses go to the desktop; shares
// to the simulator's share stand-in.
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/Dialogs.h"
#include "platform/gtk/EntryField.h"
#include "platform/gtk/ShareStandIn.h"
#include "platform/gtk/SimWindow.h"
#include "platform/gtk/WebKitLibrary.h"
#include "platform/gtk/WebKitView.h"

namespace tessel::gtk {

class GtkNativeUI final : public NativeUI {
public:
    GtkNativeUI(Runtime& runtime, SimWindow& window, DialogHost& dialogs, ShareStandIn& share, std::string appName,
                bool launchUrls);
    ~GtkNativeUI() override;

    AlertId showAlert(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons, AlertListener listener) override;
    void cancelAlert(AlertId id) override;
    std::shared_ptr<TextField> createTextField(double x, double y, double w, double h) override;
    void setKeyboardFocus(TextField* field) override;
    std::shared_ptr<WebView> createWebView(double x, double y, double w, double h) override;
    void setActivityIndicator(bool on) override { window_.setSpinner(on); }
    void setStatusBarHidden(bool) override {}  // the window has no status bar
    bool openUrl(const std::string& url) override;
    bool showRatePopup(const std::string& storeAppId) override;
    bool canShowShare(const std::string& service) const override;
    bool showShare(ShareRequest request) override;
    bool hasCamera() const override { return cameraPicture.has_value(); }
    void pickPicture(PictureSource source, const std::string& tempName, PicturePickListener listener) override;

    std::vector<EntryField*> liveFields() const;
    EntryField* field(const std::string& id) const;
    std::vector<WebKitView*> liveViews() const;
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    std::function<void(const std::string&)> log;
    // The picture the simulator's camera takes; absent: no camera.
    std::optional<std::filesystem::path> cameraPicture;
    const Directories* directories = nullptr;  // where picked pictures are copied
    std::string webKitLibrary;                 // the shared library the web views come from

private:
    Runtime& runtime_;
    SimWindow& window_;
    DialogHost& dialogs_;
    ShareStandIn& share_;
    std::string appName_;
    bool launchUrls_;
    std::map<AlertId, DialogId> alerts_;  // the app's open alerts
    DialogId appAlert_ = 0;               // the one on screen: a new alert replaces it
    AlertId lastAlert_ = 0;
    mutable std::vector<std::weak_ptr<EntryField>> fields_;  // pruned as they go
    mutable std::vector<std::weak_ptr<WebKitView>> views_;
    WebKitLibrary webkit_;                    // opened with the first web view
    WebKitWebContext* webContext_ = nullptr;
    std::vector<std::string> openedUrls_;
    Lifetime life_;
};

}  // namespace tessel::gtk
