/*
 * Stands in for the system's own user interface. Requests from the app arrive through the NativeUI
 * overrides and are kept as plain records, which a second group of methods lets a test read,
 * answer or preset. Both sides work on the same private lists, so what the app asks for is what
 * the inspector sees.
 */
#pragma once
// Native UI without a screen: alerts, fields, web views and dialogs are recorded for inspection.
// One alert is on screen at a time: showing another closes the open one as cancelled.
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/HeadlessPlatform.h"

namespace tessel::headless {

class HeadlessNativeUI final : public NativeUI {
public:
    HeadlessNativeUI(Runtime& runtime, const Directories& dirs, std::vector<std::string> shareServices);

    AlertId showAlert(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons, AlertListener listener) override;
    void cancelAlert(AlertId id) override;
    std::shared_ptr<TextField> createTextField(double x, double y, double w, double h) override;
    void setKeyboardFocus(TextField* field) override;
    std::shared_ptr<WebView> createWebView(double x, double y, double w, double h) override;
    void setActivityIndicator(bool on) override { indicator_ = on; }
    void setStatusBarHidden(bool hidden) override { statusBarHidden_ = hidden; }
    bool openUrl(const std::string& url) override;
    bool showRatePopup(const std::string& storeAppId) override;
    bool canShowShare(const std::string& service) const override;
    bool showShare(ShareRequest request) override;
    // The camera exists exactly while a camera picture is held, so one optional carries both
    // facts.
    bool hasCamera() const override { return cameraPicture_.has_value(); }
    void pickPicture(PictureSource source, const std::string& tempName, PicturePickListener listener) override;

    // The file a picker hands over from now on (nothing: the player cancels; for the camera,
    // nothing means the device has none).
    void setPickerAnswer(PictureSource source, std::optional<std::filesystem::path> file);
    int pickersOpened() const { return pickersOpened_; }

    // A reference to the live vector: an appended alert can move the elements, so don't hold on to
    // one while new alerts may be shown.
    const std::vector<RecordedAlert>& alerts() const { return alerts_; }
    const RecordedAlert* openAlert() const;
    bool pressButton(int index);  // 1-based
    bool pressButton(const std::string& label);

    std::vector<HeadlessTextField*> fields() const;
    HeadlessTextField* keyboardFocus() const { return keyboard_->focused; }
    std::vector<HeadlessWebView*> webViews() const;
    bool indicatorShown() const { return indicator_; }
    bool statusBarHidden() const { return statusBarHidden_; }
    const std::vector<std::string>& openedUrls() const { return urls_; }
    const std::vector<std::string>& ratePopups() const { return ratePopups_; }
    const std::vector<ShareRequest>& shares() const { return shares_; }
    void setShareServices(std::vector<std::string> services) { shareServices_ = std::move(services); }
    // Prefixes add up; a later call doesn't replace an earlier one.
    void refuseUrlsStartingWith(std::string prefix) { refusedUrls_.push_back(std::move(prefix)); }

private:
    void close(RecordedAlert& alert, AlertEvent event);

    // Both references are borrowed, so the runtime and the directories must outlive this object.
    Runtime& runtime_;
    const Directories& dirs_;
    std::vector<std::string> shareServices_;
    std::optional<std::filesystem::path> cameraPicture_, libraryPicture_;
    int pickersOpened_ = 0;
    std::vector<RecordedAlert> alerts_;
    std::map<AlertId, AlertListener> listeners_;
    AlertId lastAlert_ = 0;
    // Allocated with the object, which lets keyboardFocus() dereference it without a null check.
    std::shared_ptr<KeyboardState> keyboard_ = std::make_shared<KeyboardState>();
    // Weak pointers: being listed here doesn't keep a field or web view alive, so an entry has to
    // be locked, and may have expired, before use.
    std::vector<std::weak_ptr<HeadlessTextField>> fields_;
    std::vector<std::weak_ptr<HeadlessWebView>> webViews_;
    bool indicator_ = false, statusBarHidden_ = false;
    std::vector<std::string> urls_, ratePopups_, refusedUrls_;
    std::vector<ShareRequest> shares_;
    // Declared last and therefore destroyed first, while the listeners and lists above still
    // exist.
    Lifetime life_;
};

}  // namespace tessel::headless
