#pragma once
// Pictures that live on the network, above all players' pictures. getUserPhoto hands back at once
// a placeholder that later fills itself: from the cache (one file per picture name in the
// documents directory), from the resources (built-in avatars) or from a download.
//
// The picture name comes from the backend, so it is never used as a path as it stands: a name
// that is not a plain file name is mapped to a hash-based one (safePhotoName). A download is
// written under a private name first and only becomes the cached picture when it is a 2xx reply
// that is really a picture; it never draws into a placeholder that was discarded meanwhile.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/Group.h"
#include "storage/Directories.h"

namespace wickora {

class App;
class Spinner;

struct PhotoLocation {
    std::string path;
    tessel::BaseDir dir = tessel::BaseDir::Documents;
};

using PhotoCallback = std::function<void(const PhotoLocation&)>;

// The options of getUserPhoto; `notFromRow` and `needIndicator` of callers are not needed.
struct PhotoRequest {
    std::optional<std::string> fileURL;
    std::optional<int> photoTag;  // absent: 1 (uploaded); -1 (Twitter) is shown as 0 (Facebook)
    std::string photoName = "guest";
    double width = 100, height = 100;
    std::optional<double> size;  // both sides, and the default avatar as the placeholder
    PhotoCallback onComplete;
};

inline constexpr const char* kDefaultAvatar = "assets/images/LoginScene/defaultAvatar.png";

// The placeholder: a group centred on its origin with the placeholder picture and a small
// spinner, replaced by the picture once it is known.
class PhotoPlaceholder final : public tessel::Group {
public:
    PhotoPlaceholder(App& app, double width, double height, bool defaultAvatar);
    void removeLoading();
    // Puts the picture, scaled to the placeholder's size, in place of placeholder and spinner.
    bool setImage(const PhotoLocation& location);
    double photoWidth() const { return w_; }
    double photoHeight() const { return h_; }
    bool isLoading() const;

private:
    App& app_;
    double w_, h_;
    std::weak_ptr<tessel::DisplayObject> picture_;
    std::weak_ptr<Spinner> spinner_;
};

enum class PhotoStatus { Found, LocalImage, NotFound, UrlMissing };
const char* photoStatusText(PhotoStatus status);  // "found", "localImage", "not found", "url missing"

struct PhotoLookup {
    PhotoStatus status = PhotoStatus::UrlMissing;
    std::optional<PhotoLocation> location;  // found and localImage
};

// A plain file name for the cache: the name itself when it is one (letters, digits, '.', '_',
// '-', not starting with a dot, not a store's ".json" file, at most 128 characters), else
// "photo-" and a hash of the name.
std::string safePhotoName(const std::string& name);

// Decides where the picture comes from; may start a download whose end calls onComplete.
PhotoLookup downloadFile(App& app, PhotoRequest request);
// The placeholder; the caller places and inserts it. With a cached or built-in picture the
// caller's onComplete has run before this returns.
std::shared_ptr<PhotoPlaceholder> getUserPhoto(App& app, PhotoRequest request);

}  // namespace wickora
