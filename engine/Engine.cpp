#include "Engine.h"

#include "render/Fonts.h"

#include <sys/stat.h>

#include <functional>
#include <stdexcept>
#include <system_error>

namespace tessel {
namespace {

std::filesystem::path makeDir(const std::filesystem::path& p, bool ownerOnly) {
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec || !std::filesystem::is_directory(p)) {
        throw std::runtime_error("cannot create the directory " + p.string() + ": " + ec.message());
    }
    if (ownerOnly) ::chmod(p.c_str(), 0700);
    return p;
}

ContentArea contentAreaFor(double contentWidth, const DeviceFacts& device) {
    if (contentWidth <= 0 || device.pixelWidth <= 0 || device.pixelHeight <= 0) {
        throw std::invalid_argument("the content width and the device's pixel size must be positive");
    }
    ContentArea area;
    area.width = contentWidth;
    area.height = contentWidth * device.pixelHeight / device.pixelWidth;
    area.pixelWidth = device.pixelWidth;
    area.pixelHeight = device.pixelHeight;
    return area;
}

// Texts are measured from their creation on, with the app's fonts: they are set up at the first
// text, so a launch whose first screen has none does not wait for them. A platform begins the
// set-up in the background when it has time for it.
class AppFontMeasurer final : public TextMeasurer {
public:
    AppFontMeasurer(std::filesystem::path resourceDir, std::function<void(const std::string&)> log)
        : resourceDir_(std::move(resourceDir)), log_(std::move(log)) {}

    TextMetrics measure(const std::string& text, const TextStyle& style) const override {
        if (!configured_) {
            configured_ = true;
            const FontSetupResult fonts = configureFonts(resourceDir_);
            if (!fonts.ok) log_("fonts: " + fonts.message);
        }
        return fonts_.measure(text, style);
    }

private:
    std::filesystem::path resourceDir_;
    std::function<void(const std::string&)> log_;
    FontTextMeasurer fonts_;
    mutable bool configured_ = false;
};

}  // namespace

Engine::Engine(Clock& clock, EngineConfig config, PlatformFactory platform)
    : runtime_(clock), device_(config.device), appName_(config.appName),
      textMeasurer_(std::make_unique<AppFontMeasurer>(config.resourceDir, [this](const std::string& line) { log(line); })) {
    // A suspended app is held as a phone holds it: its timers and transitions stand still. This
    // listener comes first, so the app's own listeners already find app time held.
    suspendListener_ = events_.system.connect([this](const SystemEvent& e) {
        if (e.type == SystemEvent::Type::ApplicationSuspend) runtime_.suspend();
        if (e.type == SystemEvent::Type::ApplicationResume) runtime_.resume();
    });
    if (config.dataDir.empty()) throw std::invalid_argument("the engine needs a data directory");
    dirs_.resource = config.resourceDir;
    dirs_.documents = makeDir(config.dataDir / "documents", false);
    dirs_.temporary = makeDir(config.dataDir / "tmp", false);
    privateDir_ = makeDir(config.dataDir / "private", true);

    stage_ = std::make_unique<Stage>(runtime_, contentAreaFor(config.contentWidth, device_), dirs_);
    auto transport = config.transport ? std::move(config.transport) : makeCurlTransport();
    network_ = std::make_unique<Network>(runtime_, dirs_, std::move(transport));  // polled by the runtime
    if (platform) platform_ = platform(*this);
    if (!platform_) throw std::invalid_argument("the platform factory made no platform");
    scenes_ = std::make_unique<SceneManager>(runtime_, *stage_);
}

Engine::~Engine() {
    // Scenes first: their teardown may still talk to the platform and the network.
    scenes_.reset();
    platform_.reset();
}

KeyValueStore& Engine::store(const std::string& name) {
    auto& slot = stores_[name];
    if (!slot) {
        slot = std::make_unique<KeyValueStore>(dirs_, name,
                                               [this](const std::string& why) { events_.saveFailed.emit(why); });
    }
    return *slot;
}

void Engine::log(const std::string& line) {
    if (diagnostics_ && platform_) platform_->log(line);
}

}  // namespace tessel
