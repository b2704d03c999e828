/*
 * Keeps pictures and text layouts between frames, each cache counting frames on its own through
 * beginFrame(). A picture request goes through current(), which picks the file variant and resets
 * the entry when that file changed, and then through decoded(), which reads the pixels once. Masks
 * and resampled copies hang off the same entry, so a reload drops them together. The surfaces and
 * layouts handed out are borrowed from the cache, and a sweep, a reload or a font change can
 * release them.
 */
#include "render/RenderCaches.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/Image.h"
#include "render/FontSystem.h"

namespace tessel::render {
namespace {

constexpr std::uint64_t kSweepEveryFrames = 64;
constexpr std::uint64_t kKeepUnusedFrames = 300;
constexpr std::size_t kPictureBudgetBytes = 256u * 1024 * 1024;
// Not a hard limit: layouts used in the previous frame stay even beyond it.
constexpr std::size_t kMaxLayouts = 4096;

}  // namespace

// Counts what hangs off the entry as well as the picture, so that the budget in evict() sees the
// full cost of keeping it.
std::size_t PictureCache::Entry::bytes() const {
    std::size_t n = 0;
    auto add = [&n](const SurfaceRef& s) {
        if (s) n += static_cast<std::size_t>(cairo_image_surface_get_stride(s.get())) *
                    static_cast<std::size_t>(cairo_image_surface_get_height(s.get()));
    };
    add(picture.surface);
    add(mask);
    for (const auto& [size, copy] : sized) add(copy.surface);
    for (const auto& [size, copy] : sizedMasks) add(copy.surface);
    for (const auto& [rect, f] : frames) add(f.surface);
    if (indexed) n += indexed->bytes();
    return n;
}

// Anything but a regular file, a directory for instance, counts as absent. Size and inode are kept
// beside the time so that a file replaced within the same timestamp can still be told apart.
PictureCache::Stamp PictureCache::stampOf(const std::string& path) {
    struct stat st {};
    Stamp s;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.exists = true;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = static_cast<std::int64_t>(st.st_size);
    s.inode = st.st_ino;
    return s;
}

// The key holds the wanted factor, not the one found, so two scales that fall back to the same
// file have separate entries. Returns null for an entry that failed to decode; as its variant and
// stamp are kept, it is not tried again until the file changes or the entry is evicted.
PictureCache::Entry* PictureCache::current(const std::string& path1x, double scale) {
    const int wanted = wantedVariant(scale);
    std::string key = path1x;
    key.push_back('\n');
    key.push_back(static_cast<char>('0' + wanted));
    Entry& e = entries_[key];
    e.used = frame_;
    if (e.checked != frame_) {
        // Once per frame: the densest variant present, and whether it changed on disk.
        e.checked = frame_;
        std::string chosen;
        Stamp stamp;
        // For a wanted factor of 4 this tries "@4x", then "@2x", then the plain path, and stops at
        // the first that exists.
        for (int factor = wanted; factor >= 1; factor /= 2) {
            std::string candidate = factor == 1 ? path1x : variantPath(path1x, "@" + std::to_string(factor) + "x");
            stamp = stampOf(candidate);
            if (stamp.exists) {
                chosen = std::move(candidate);
                break;
            }
        }
        if (chosen.empty()) {
            e = Entry{};
            // Marked as checked, so a missing file is looked up once per frame and found when it
            // appears later.
            e.checked = e.used = frame_;
            lastError_ = "picture not found: " + path1x;
        } else if (chosen != e.variant || !(stamp == e.stamp)) {
            reload(e, chosen, stamp);
        }
    }
    return e.ok ? &e : nullptr;
}

// Everything derived from the old file goes with the old entry; only the frame marks survive. The
// reading number comes from a counter shared by all entries, so no two readings have the same one.
void PictureCache::reload(Entry& e, const std::string& variant, const Stamp& stamp) {
    const std::uint64_t checked = e.checked, used = e.used;
    e = Entry{};
    e.checked = checked;
    e.used = used;
    e.variant = variant;
    e.stamp = stamp;
    e.ok = true;  // until decoding says otherwise
    e.reading = ++readings_;
}

PictureCache::Entry* PictureCache::decoded(const std::string& path1x, double scale) {
    Entry* e = current(path1x, scale);
    if (!e || e->decoded) return e;
    // Set before the attempt, so that a file that fails is not decoded again on each draw.
    e->decoded = true;
    std::string error;
    e->picture.surface = decodePicture(e->variant, error);
    if (!e->picture.surface) {
        e->ok = false;
        lastError_ = error;
        return nullptr;
    }
    e->picture.pixelWidth = cairo_image_surface_get_width(e->picture.surface.get());
    e->picture.pixelHeight = cairo_image_surface_get_height(e->picture.surface.get());
    setNaturalSize(*e, path1x);
    return e;
}

// Needs the pixel size to be set already. When a denser variant was read, the 1x file is probed
// for its size; without one, a "@2x" file 300 pixels wide gets a natural width of 150.
void PictureCache::setNaturalSize(Entry& e, const std::string& path1x) {
    const ImageInfo natural =
        e.variant == path1x ? ImageInfo{true, e.picture.pixelWidth, e.picture.pixelHeight} : probeImage(path1x);
    if (natural.ok) {
        e.picture.naturalWidth = natural.pixelWidth;
        e.picture.naturalHeight = natural.pixelHeight;
    } else {
        // Only a variant exists: its size over its density.
        const double factor = e.variant.find("@4x") != std::string::npos ? 4 : 2;
        e.picture.naturalWidth = e.picture.pixelWidth / factor;
        e.picture.naturalHeight = e.picture.pixelHeight / factor;
    }
}

const Picture* PictureCache::picture(const std::string& path1x, double scale) {
    Entry* e = decoded(path1x, scale);
    return e ? &e->picture : nullptr;
}

// The mask is computed on the first ask and kept with the entry. `picture` may be null, and is
// left untouched when the result is null.
cairo_surface_t* PictureCache::mask(const std::string& path1x, double scale, const Picture** picture) {
    Entry* e = decoded(path1x, scale);
    if (!e) return nullptr;
    if (!e->mask) e->mask = luminanceMask(e->picture.surface.get());
    if (picture) *picture = &e->picture;
    return e->mask.get();
}

// Returns null for an empty or oversized target. A copy that could not be made leaves its slot
// empty, so the next ask tries again.
cairo_surface_t* PictureCache::steadyCopy(std::map<std::pair<int, int>, Sized>& copies, cairo_surface_t* from, int w,
                                          int h) {
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide) return nullptr;
    Sized& s = copies[{w, h}];
    if (s.firstAsked == 0) s.firstAsked = frame_;
    s.used = frame_;
    if (!s.surface) s.surface = resampled(from, w, h);
    return s.surface.get();
}

// Readings count from 1, which leaves 0 free for a missing file or one whose decoding has failed.
std::uint64_t PictureCache::version(const std::string& path1x, double scale) {
    Entry* e = current(path1x, scale);
    return e ? e->reading : 0;
}

cairo_surface_t* PictureCache::resampledCopy(const std::string& path1x, double scale, int w, int h) {
    Entry* e = decoded(path1x, scale);
    return e ? steadyCopy(e->sized, e->picture.surface.get(), w, h) : nullptr;
}

cairo_surface_t* PictureCache::resampledMask(const std::string& path1x, double scale, int w, int h) {
    Entry* e = decoded(path1x, scale);
    if (!e) return nullptr;
    if (!e->mask) e->mask = luminanceMask(e->picture.surface.get());
    return steadyCopy(e->sizedMasks, e->mask.get(), w, h);
}

void PictureCache::beginFrame() {
    ++frame_;
    if (frame_ % kSweepEveryFrames == 0) evict();
}

void PictureCache::evict() {
    // The test keeps the unsigned subtraction from wrapping during the first 300 frames.
    const std::uint64_t keepFrom = frame_ > kKeepUnusedFrames ? frame_ - kKeepUnusedFrames : 0;
    std::size_t total = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        // In a sweep at frame 128, copies last used in frame 125 go and those from 126 stay.
        auto stale = [&](const auto& kv) { return kv.second.used + 2 < frame_; };
        std::erase_if(e.sized, stale);
        std::erase_if(e.sizedMasks, stale);
        if (e.used < keepFrom) {
            it = entries_.erase(it);
        } else {
            total += e.bytes();
            ++it;
        }
    }
    if (total <= kPictureBudgetBytes) return;
    // Over budget: drop the longest unused pictures first.
    std::vector<std::pair<std::uint64_t, std::string>> byAge;
    // The keys are copied, since erasing an entry destroys the key stored in the map.
    for (const auto& [key, e] : entries_) byAge.emplace_back(e.used, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [used, key] : byAge) {
        // Pictures drawn in the frame just ended are kept even over budget. The list is sorted by
        // age, so those after the first such picture are as recent and the loop can stop.
        if (total <= kPictureBudgetBytes || used + 1 >= frame_) break;
        total -= entries_[key].bytes();
        entries_.erase(key);
    }
}

// The key is the font, a NUL, both doubles as raw bytes, one character for the alignment, and the
// text. The numbers have a fixed length and the text comes last, so neither needs a separator. The
// cache owns the layout returned.
PangoLayout* TextCache::layout(const std::string& text, const TextStyle& style) {
    std::string key;
    key.reserve(style.font.size() + text.size() + 32);
    key.append(style.font).push_back('\0');
    char numbers[sizeof(double) * 2 + 1];
    std::memcpy(numbers, &style.fontSize, sizeof(double));
    std::memcpy(numbers + sizeof(double), &style.wrapWidth, sizeof(double));
    numbers[sizeof numbers - 1] = static_cast<char>('0' + static_cast<int>(style.align));
    key.append(numbers, sizeof numbers);
    key.append(text);
    Entry& e = entries_[key];
    e.used = frame_;
    if (!e.layout) e.layout.reset(fontsystem::makeLayout(text, style));
    return e.layout.get();
}

void TextCache::beginFrame() {
    ++frame_;
    if (fontsystem::generation() != fontGeneration_) {
        entries_.clear();  // laid out with fonts that are no longer configured
        fontGeneration_ = fontsystem::generation();
    }
    if (frame_ % kSweepEveryFrames == 0 || entries_.size() > kMaxLayouts) {
        // With too many layouts, only those used in the previous frame stay: at frame 500, an
        // entry last used in 498 goes. Otherwise 300 unused frames are allowed.
        const std::uint64_t keepFrom = entries_.size() > kMaxLayouts ? frame_ - 1 : (frame_ > kKeepUnusedFrames ? frame_ - kKeepUnusedFrames : 0);
        std::erase_if(entries_, [&](const auto& kv) { return kv.second.used < keepFrom; });
    }
}

}  // namespace tessel::render
