/*
 * Shows a question's picture from a local cache file, downloading that file first when it is
 * absent or cannot be drawn. Both ways end in showCached, which is the one place that creates the
 * image and calls onShown. The download finishes later, so its callback holds copies of the
 * arguments and a weak reference to the parent group.
 */
#include "Question/QuestionPicture.h"

#include "App.h"

namespace wickora {

namespace {

// rfind with position 0 looks at the start of the text alone, so this is a prefix test; it is
// case-sensitive.
bool isWebAddress(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

// Puts the cached file on screen; false when it is not a picture that can be drawn.
bool showCached(App& app, tessel::Group& parent, const std::string& name, double x, double y, double width,
                double height, const std::function<void(tessel::Image&)>& onShown) {
    // Whether the file can be drawn is known once the image exists, so it is added first and taken
    // out again on failure.
    auto& image = parent.add<tessel::Image>(app.engine.directories(), name, tessel::BaseDir::Documents, width, height);
    if (!image.isLoaded()) {
        image.removeSelf();
        return false;
    }
    image.id = "questionImage";
    image.setPosition(x, y);
    if (onShown) onShown(image);
    return true;
}

}  // namespace

// For example "../a b.png" becomes ".._a_b.png" and, because of the leading dot, "q.._a_b.png". An
// empty name becomes "q"; that test stands first because front() needs a non-empty string.
std::string pictureCacheName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        safe += plain ? c : '_';
    }
    if (safe.empty() || safe.front() == '.') safe = "q" + safe;
    return std::string(kQuestionPictureFolder) + "/" + safe;
}

void loadQuestionPicture(App& app, tessel::Group& parent, const nlohmann::json& file, double x, double y,
                         double width, double height, std::function<void(tessel::Image&)> onShown) {
    if (!file.is_object()) return;
    const std::string rawName = file.value("name", std::string());
    const std::string url = file.value("url", std::string());
    // Without a name the address itself, cleaned the same way, names the cache file.
    const std::string name = pictureCacheName(rawName.empty() ? url : rawName);
    const auto& dirs = app.engine.directories();
    // A file that exists but cannot be drawn falls through to the download, which targets the same
    // name.
    if (tessel::files::exists(dirs, name, tessel::BaseDir::Documents) &&
        showCached(app, parent, name, x, y, width, height, onShown))
        return;
    // Checked after the cache, so a picture already stored needs no usable address.
    if (!isWebAddress(url)) {
        app.engine.log("Question picture: no address to download \"" + name + "\" from");
        return;
    }
    tessel::HttpRequest request;
    request.url = url;
    request.downloadTo = std::make_pair(name, tessel::BaseDir::Documents);
    std::weak_ptr<tessel::Group> weakParent = parent.weak<tessel::Group>();
    app.engine.network().request(
        std::move(request),
        [&app, weakParent, name, x, y, width, height, onShown = std::move(onShown)](const tessel::HttpEvent& e) {
            if (e.phase != tessel::HttpEvent::Phase::Ended) return;
            // An error status such as 404 counts as a failure even when the transfer itself went
            // through.
            if (e.isError || e.status < 200 || e.status >= 300 || !e.savedFile) {
                app.engine.log("Question picture: download of \"" + name + "\" failed (" +
                               (e.errorMessage.empty() ? std::to_string(e.status) : e.errorMessage) + ")");
                return;
            }
            auto group = weakParent.lock();
            if (!group) return;  // the question is gone; the file stays cached
            if (!showCached(app, *group, name, x, y, width, height, onShown)) {
                app.engine.log("Question picture: \"" + name + "\" is not a picture");
                // Removed so that the next load finds no cached file and goes straight to the
                // download.
                tessel::files::remove(app.engine.directories(), name, tessel::BaseDir::Documents);
            }
        },
        &parent.lifetime());
}

}  // namespace wickora
