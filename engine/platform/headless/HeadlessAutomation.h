#pragma once
// The automation hooks of the headless platform, acting on its recorded native UI.
#include "platform/headless/HeadlessPlatform.h"

namespace tessel::headless {

class HeadlessAutomation final : public Automation {
public:
    HeadlessAutomation(Engine& engine, HeadlessPlatform& platform) : engine_(engine), platform_(platform) {}
    bool isOpen() const override;

    std::optional<AlertInfo> openAlert() const override;
    bool pressAlertButton(const std::string& label) override { return platform_.pressAlertButton(label); }
    bool cancelAlert() override { return platform_.cancelOpenAlert(); }
    std::vector<FieldInfo> fields() const override;
    bool typeInto(const std::string& fieldId, const std::string& text) override;
    bool submitField(const std::string& fieldId) override;
    std::vector<WebViewInfo> webViews() const override;
    // Keys and application events reach the app's listeners at once, as the OS would send them.
    void sendKey(const KeyEvent& key) override;
    void sendSystemEvent(const SystemEvent& e) override;
    void deliverPush(const NotificationEvent& e) override { platform_.deliverPush(e); }
    bool screenshot(const std::string& pngPath) override { return platform_.screenshot(pngPath); }
    std::vector<std::string> openedUrls() const override { return platform_.openedUrls(); }

    // Keys no listener consumed (the system's default action would have run: back leaves the app).
    const std::vector<KeyEvent>& unconsumedKeys() const { return unconsumed_; }

private:
    HeadlessTextField* visibleField(const std::string& id) const;
    Engine& engine_;
    HeadlessPlatform& platform_;
    std::vector<KeyEvent> unconsumed_;
};

}  // namespace tessel::headless
