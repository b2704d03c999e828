/*
 * Fetches pictures by name and keeps them as files in the documents directory. getUserPhoto builds
 * a placeholder, wraps the caller's callback and asks downloadFile, which answers at once with a
 * cached file, the default avatar, or a status saying that nothing is there yet. In the last case
 * a download may run on, and its listener checks the file, renames it to the cache name and calls
 * back. The placeholder is held weakly throughout, so its owner may drop it at any time.
 */
#include "utilities/downloadUserPhotos.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "App.h"
#include "Question/QuestionPicture.h"
#include "display/Image.h"
#include "display/Shapes.h"

namespace wickora {

namespace {

constexpr std::size_t kMaxNameLength = 128;

bool isPlainName(const std::string& name) {
    // Refusing a leading dot rules out "." and "..", and also keeps names apart from the
    // ".download-" files of running downloads.
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
    for (unsigned char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    // The question pictures' folder is no photo.
    if (name == kQuestionPictureFolder) return false;
    // The key-value stores live beside the cache as "<store>.json".
    if (name.size() >= 5) {
        // The ending is compared in lower case, so "Scores.JSON" is refused as well; the length
        // test keeps the substr start from wrapping below zero.
        std::string tail = name.substr(name.size() - 5);
        for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == ".json") return false;
    }
    return true;
}

// The result depends on the bytes alone, so a name finds its cached file again after a restart.
// Changing either constant would orphan the files already cached under hashed names.
std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

std::string hex(std::uint64_t v) {
    // Sixteen digits and the terminating zero. Short values are padded, so 255 becomes
    // "00000000000000ff" and the length of the name never varies.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

bool isPicture(const tessel::Directories& dirs, const std::string& file, tessel::BaseDir dir) {
    auto path = dirs.resolve(file, dir);
    return path && tessel::probeImage(path->string()).ok;
}

// The download's own file until it is known to be a picture; cache names never start with a
// dot, and the token (alive for the whole download) keeps two downloads of one name apart.
std::string downloadName(const std::string& cacheName, const void* token) {
    return ".download-" + hex(reinterpret_cast<std::uintptr_t>(token)) + "-" + cacheName;
}

void startDownload(tessel::Engine& engine, const std::string& url, const std::string& cacheName, PhotoCallback onComplete) {
    // Only the address matters. The listener holds a copy of the token, so the address cannot be
    // reused for another download while this one runs.
    auto token = std::make_shared<char>(0);
    const std::string partName = downloadName(cacheName, token.get());
    tessel::HttpRequest req;
    req.url = url;
    req.downloadTo = std::make_pair(partName, tessel::BaseDir::Documents);
    // Only the engine is reached from the listener: the download may outlive the screen and the app.
    engine.network().request(std::move(req), [&engine, token, partName, cacheName,
                                              onComplete = std::move(onComplete)](const tessel::HttpEvent& e) {
        const auto& dirs = engine.directories();
        if (e.phase == tessel::HttpEvent::Phase::Began) {
            engine.log("Photo download started");
            return;
        }
        // Progress events are passed over; the file is judged once the transfer has ended.
        if (e.phase != tessel::HttpEvent::Phase::Ended) return;
        if (e.isError) {
            engine.log("Network error - download failed");
            tessel::files::remove(dirs, partName, tessel::BaseDir::Documents);
            return;
        }
        // The order matters: rename comes last, so an error page or a broken file never replaces a
        // good cached picture. A 404 stops at the status test and a 200 with HTML at the picture
        // test.
        const bool ok = e.status >= 200 && e.status < 300 && e.savedFile &&
                        isPicture(dirs, partName, tessel::BaseDir::Documents) &&
                        tessel::files::rename(dirs, partName, cacheName, tessel::BaseDir::Documents);
        if (!ok) {
            engine.log("Photo download refused: status " + std::to_string(e.status) + ", not a picture or not saved");
            tessel::files::remove(dirs, partName, tessel::BaseDir::Documents);
            return;
        }
        // onComplete runs on success alone; the failure paths above log, delete the partial file
        // and return.
        if (onComplete) onComplete(PhotoLocation{cacheName, tessel::BaseDir::Documents});
    });
}

}  // namespace

const char* photoStatusText(PhotoStatus status) {
    switch (status) {
        case PhotoStatus::Found: return "found";
        case PhotoStatus::LocalImage: return "localImage";
        case PhotoStatus::NotFound: return "not found";
        case PhotoStatus::UrlMissing: return "url missing";
    }
    return "url missing";
}

std::string safePhotoName(const std::string& name) {
    if (isPlainName(name)) return name;
    // The result has 22 characters and is itself a plain name, so passing it through again changes
    // nothing.
    return "photo-" + hex(fnv1a(name));
}

PhotoPlaceholder::PhotoPlaceholder(App& app, double width, double height, bool defaultAvatar)
    : app_(app), w_(width), h_(height) {
    if (defaultAvatar) {
        auto& picture = add<tessel::Image>(app_.engine.directories(), kDefaultAvatar, tessel::BaseDir::Resource, w_, h_);
        picture_ = picture.weak();
    } else {
        auto& box = add<tessel::Rect>(w_, h_);
        box.setFill(tessel::Color::grey(204));
        picture_ = box.weak();
    }
    auto& spinner = app_.activityInModule.newSmall(*this);
    spinner.play(0, 0);
    spinner_ = spinner.weak<Spinner>();
}

bool PhotoPlaceholder::isLoading() const { return !spinner_.expired(); }

void PhotoPlaceholder::removeLoading() {
    // A second call finds the pointer empty and does nothing, which lets setImage call this
    // without asking whether loading has ended.
    if (auto spinner = spinner_.lock()) {
        spinner->stop();
        spinner->removeSelf();
    }
    spinner_.reset();
}

bool PhotoPlaceholder::setImage(const PhotoLocation& location) {
    removeLoading();
    // Placeholder box, default avatar or an earlier picture: whichever is current is removed, so
    // repeated calls leave one picture.
    if (auto picture = picture_.lock()) picture->removeSelf();
    auto& image = add<tessel::Image>(app_.engine.directories(), location.path, location.dir, w_, h_);
    picture_ = image.weak();
    return true;
}

PhotoLookup downloadFile(App& app, PhotoRequest request) {
    // Tag 1 tries the cache and then the URL. Tag 0 skips the cache and downloads again,
    // overwriting the file of that name. Tags above 1 give the default avatar without touching the
    // network, even when a URL is present.
    const int tag = request.photoTag.value_or(1);
    const std::string name = safePhotoName(request.photoName.empty() ? "photoname" : request.photoName);
    const auto& dirs = app.engine.directories();
    // A cached file that is not a picture (left by an older version) counts as missing.
    if (tag == 1 && isPicture(dirs, name, tessel::BaseDir::Documents))
        return {PhotoStatus::Found, PhotoLocation{name, tessel::BaseDir::Documents}};
    if (tag > 1) return {PhotoStatus::LocalImage, PhotoLocation{kDefaultAvatar, tessel::BaseDir::Resource}};
    if (request.fileURL && !request.fileURL->empty()) {
        if (tag == 0 || tag == 1) startDownload(app.engine, *request.fileURL, name, std::move(request.onComplete));
        return {PhotoStatus::NotFound, std::nullopt};
    }
    return {PhotoStatus::UrlMissing, std::nullopt};
}

std::shared_ptr<PhotoPlaceholder> getUserPhoto(App& app, PhotoRequest request) {
    // Has to come before downloadFile, which starts no download for a negative tag.
    if (request.photoTag == -1) request.photoTag = 0;
    if (request.size) request.width = request.height = *request.size;
    auto placeholder = std::make_shared<PhotoPlaceholder>(app, request.width, request.height, request.size.has_value());
    // A late download finds the placeholder gone and draws nothing.
    PhotoCallback show = [weak = std::weak_ptr<PhotoPlaceholder>(placeholder),
                          callerDone = std::move(request.onComplete)](const PhotoLocation& location) {
        auto target = weak.lock();
        if (!target) return;
        target->setImage(location);
        if (callerDone) callerDone(location);
    };
    // Copied and not moved, because show is called again below when the picture is already at
    // hand.
    request.onComplete = show;
    const PhotoLookup lookup = downloadFile(app, std::move(request));
    switch (lookup.status) {
        case PhotoStatus::Found:
        case PhotoStatus::LocalImage: show(*lookup.location); break;
        // Nothing will arrive, so the spinner goes and the placeholder picture stays; with
        // NotFound the spinner is left turning for the download.
        case PhotoStatus::UrlMissing: placeholder->removeLoading(); break;
        case PhotoStatus::NotFound: break;
    }
    return placeholder;
}

}  // namespace wickora
