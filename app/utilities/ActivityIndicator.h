#pragma once
// The spinners and the one busy indicator. Placeholder: the busy indicator keeps its state and
// caption and shows the system activity indicator; the drawn cover and spinner come with the UI kit.
#include <string>

namespace wickora {

class App;

struct BusyPlayOptions {
    bool enableText = false;
    std::string text = "Loading";
};

class BusyIndicator {
public:
    explicit BusyIndicator(App& app) : app_(app) {}
    void play(const BusyPlayOptions& options = {});
    void stop();
    void setText(const std::string& text) { text_ = text; }
    bool isPlaying = false;
    const std::string& text() const { return text_; }
    bool captionShown() const { return captionShown_; }

private:
    App& app_;
    std::string text_ = "Loading";
    bool captionShown_ = false;
};

class ActivityIndicatorModule {
public:
    explicit ActivityIndicatorModule(App& app) : app_(app) {}
    BusyIndicator newBig() { return BusyIndicator(app_); }

private:
    App& app_;
};

}  // namespace wickora
