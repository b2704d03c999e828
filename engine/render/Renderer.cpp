#include "render/Renderer.h"

#include <cairo.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "display/Group.h"
#include "display/Image.h"
#include "render/DamageTracker.h"
#include "render/FadeOverBlack.h"
#include "render/Fonts.h"
#include "render/RenderCaches.h"
#include "render/TreePainter.h"

namespace tessel {
namespace {

using render::copyRows;
using render::DeviceRect;
using render::SurfaceRef;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct CairoDraw {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    explicit CairoDraw(PixelBuffer& buf) : CairoDraw(buf.data.data(), buf.width, buf.height, buf.stride) {}
    CairoDraw(std::uint8_t* data, int width, int height, int stride) {
        surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride);
        cr = cairo_create(surface);
    }
    ~CairoDraw() {
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }
    CairoDraw(const CairoDraw&) = delete;
    CairoDraw& operator=(const CairoDraw&) = delete;
};

bool sizeBuffer(PixelBuffer& buf, int w, int h) {
    if (w <= 0 || h <= 0 || w > render::kMaxPictureSide || h > render::kMaxPictureSide) return false;
    buf.width = w;
    buf.height = h;
    buf.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
    buf.data.assign(static_cast<std::size_t>(buf.stride) * static_cast<std::size_t>(h), 0);
    return true;
}

// The screen-pixel matrix of the content area: offset, then scale.
cairo_matrix_t contentMatrix(const ContentArea& area) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, area.offsetX(), area.offsetY());
    cairo_matrix_scale(&m, area.scale(), area.scale());
    return m;
}

}  // namespace

struct Renderer::Impl {
    Directories dirs;
    render::PictureCache pictures;
    render::TextCache texts;
    render::LayerCache layers;
    std::string lastError;
    std::optional<std::string> fontProblem;  // known once the font set-up has ended
    render::DamageTracker damage;
    const void* keptPixels = nullptr;  // the buffer holding the last frame the tracker knows
    PixelBuffer kept;                  // the stage's pixels when an overlay is drawn on a copy
    bool fullRepaint = false;
    SurfaceRef snapshot;  // the first snapshotUpTo leaves of a frame drawn whole, when valid
    std::size_t snapshotUpTo = 0;
    bool snapshotValid = false;
    bool snapshotFresh = false;     // for the frame being drawn: it holds this frame's first leaves
    bool screenIsSnapshot = false;  // for the frame being drawn: the target holds the snapshot too
    // For the frame being drawn: a group starting to fade whose picture is the frame on screen.
    const DisplayObject* fadingFromScreen = nullptr;
    SurfaceRef screenCopy;
    DeviceRect screenArea;  // the kept buffer's pixels while a frame is drawn into it, else empty
    DeviceRect lastScreen;  // the kept buffer's pixels of the last frame drawn into one
    DeviceRect aheadClip;   // while drawing ahead: the clip of a frame drawn whole
    // Layers to be drawn ahead that could not be kept, with the revision of the object then.
    std::unordered_map<const DisplayObject*, unsigned long long> aheadRefused;

    // Never waits: a frame without texts needs no fonts (the splash's first frame has none).
    void checkFonts() {
        if (fontProblem) return;
        if (const auto fonts = fontSetupOutcome(dirs.resource)) fontProblem = fonts->ok ? "" : fonts->message;
    }

    void beginFrame() {
        checkFonts();
        pictures.beginFrame();
        texts.beginFrame();
        layers.beginFrame();
    }

    void paintStage(Stage& stage, cairo_t* cr, OverlayPainter* overlay) {
        beginFrame();
        lastError = drawOn(stage, cr, overlay);
    }

    // Draws into `target`, which holds the last frame tracked unless the tracker was told
    // otherwise: only the damage is drawn again, clipped to it.
    void paintKept(Stage& stage, std::uint8_t* data, int width, int height, int stride) {
        beginFrame();
        if (data != keptPixels) damage.forget();
        keptPixels = data;
        // A frame with a problem is drawn whole next time, so the problem is reported again.
        if (fullRepaint || !lastError.empty()) damage.forget();
        const ContentArea& area = stage.area();
        layers.pool().setScreen(width, height);
        CairoDraw draw(data, width, height, stride);
        screenArea = {0, 0, static_cast<double>(width), static_cast<double>(height)};
        lastScreen = screenArea;
        struct Done {
            DeviceRect& r;
            ~Done() { r = {}; }
        } done{screenArea};
        render::Damage d;
        {
            render::TreePainter painter(draw.cr, stage.directories(), area.scale(), pictures, texts, &layers);
            painter.setScreen(screenArea);
            d = damage.update(stage.root(), contentMatrix(area), painter, pictures, stage.directories(), area.scale(),
                              width, height);
        }
        if (d.none()) return;
        const std::string snapshotProblem = keepSnapshot(stage, d, data, width, height, stride);
        for (const auto& r : d.rects) cairo_rectangle(draw.cr, r.x, r.y, r.width, r.height);
        if (!d.full) cairo_clip(draw.cr);
        cairo_new_path(draw.cr);
        if (!snapshotFresh) {
            keepScreenForFade(width, height);
            lastError = drawOn(stage, draw.cr, nullptr);
            return;
        }
        // The unchanged start of the drawing order comes from the snapshot, the rest is drawn.
        if (!screenIsSnapshot) copySnapshot(d, data, width, height, stride);
        lastError = snapshotUpTo < damage.leafCount() ? drawOn(stage, draw.cr, nullptr, damage.leafObject(snapshotUpTo)) : "";
        if (!snapshotProblem.empty()) lastError = snapshotProblem;
    }

    // A group starting to fade whose picture is the frame on screen gets a copy of it, taken
    // before this frame draws over it (by the painter, in the pass that fades it, where it can).
    // Only a frame drawn from the start can use it.
    void keepScreenForFade(int width, int height) {
        const DisplayObject* fading = damage.fadeStartingFromScreen();
        if (!fading) return;
        SurfaceRef copy = layers.pool().take(width, height, /*cleared=*/false);
        if (!copy || cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) return;
        fadingFromScreen = fading;
        screenCopy = std::move(copy);
    }

    // The copy filled from the frame on screen, cr's target.
    static void fillFromTarget(cairo_t* cr, const SurfaceRef& copy) {
        cairo_surface_t* target = cairo_get_target(cr);
        cairo_surface_flush(target);
        cairo_surface_flush(copy.get());
        copyRows(cairo_image_surface_get_data(copy.get()), cairo_image_surface_get_stride(copy.get()),
                 cairo_image_surface_get_data(target), cairo_image_surface_get_stride(target), 0, 0,
                 cairo_image_surface_get_width(copy.get()), cairo_image_surface_get_height(copy.get()));
        cairo_surface_mark_dirty(copy.get());
    }

    // Keeps, for frames that repaint much of the screen, the pixels of the start of the drawing
    // order that did not change (the scene under an overlay while the overlay animates), so such
    // frames start from it. Taken, extended or brought up to date only in frames that repaint much
    // anyway, by the cheapest of: the frame on screen with only what differs drawn again (a cover
    // coming up while something under it changes); the snapshot with only what changed under it
    // since drawn again (a cover going); drawing it. Sets snapshotFresh when this frame can start
    // from it, and screenIsSnapshot when the target already holds it. Returns the first problem
    // met drawing it; d is made full when the target was drawn on and the problem left it unsure.
    std::string keepSnapshot(Stage& stage, render::Damage& d, std::uint8_t* screen, int width, int height, int stride) {
        screenIsSnapshot = false;
        if (!d.comparable) dropSnapshot();
        snapshotFresh = snapshotValid && damage.canSplitAt(snapshotUpTo) && damage.sinceSnapshot(snapshotUpTo).none();
        const double wholeScreen = static_cast<double>(width) * height;
        if (!d.comparable || area(d) * 4 < wholeScreen) return "";
        // Drawing part of it again beats drawing all of it; of two ways, the smaller part. The
        // screen is left alone while a group fades from it, which needs the frame as it is.
        auto screenCost = [&](const render::Damage& fromScreen) {
            return damage.fadeStartingFromScreen() ? wholeScreen : area(fromScreen);
        };
        const std::size_t n = damage.leafCount();
        const std::size_t upTo = damage.coverFrom(std::min(d.firstChange, n));
        const bool splits = upTo > 0 && damage.canSplitAt(upTo);
        const DisplayObject* until = upTo < n ? damage.leafObject(upTo) : nullptr;
        if (snapshotValid && !snapshotFresh) {
            // One out of date is brought up to date where it can be, else dropped.
            const render::Damage sinceKept = damage.sinceSnapshot(upTo);
            if (splits && !sinceKept.full && area(sinceKept) <= screenCost(damage.sinceLastFrame(upTo)))
                return snapshotKept(upTo, false, drawSnapshot(stage, nullptr, until, &sinceKept));
            dropSnapshot();
        }
        if (!splits || (snapshotFresh && upTo <= snapshotUpTo)) return "";
        // A fresh snapshot is extended instead unless the part drawn again is small.
        const render::Damage fromScreen = damage.sinceLastFrame(upTo);
        if (const double cost = screenCost(fromScreen); cost < wholeScreen && (!snapshotFresh || cost * 4 < wholeScreen))
            return snapshotFromScreen(stage, d, fromScreen, screen, width, height, stride, upTo);
        const DisplayObject* from = snapshotValid ? damage.leafObject(snapshotUpTo) : nullptr;
        if (!snapshotValid && !newSnapshot(width, height)) return "";
        return snapshotKept(upTo, false, drawSnapshot(stage, from, until, nullptr));
    }

    // The pixels a damage covers; a full one, the whole screen's and more.
    static double area(const render::Damage& x) {
        if (x.full) return std::numeric_limits<double>::infinity();
        double sum = 0;
        for (const auto& r : x.rects) sum += static_cast<double>(r.width) * r.height;
        return sum;
    }

    // The snapshot of the first upTo leaves made from the frame on screen: what differs is drawn
    // again on the screen itself, which is then copied. The frame then draws the rest there too.
    std::string snapshotFromScreen(Stage& stage, render::Damage& d, const render::Damage& fromScreen, std::uint8_t* screen,
                                   int width, int height, int stride, std::size_t upTo) {
        if (!snapshotValid && !newSnapshot(width, height)) return "";
        if (!fromScreen.none()) {
            CairoDraw draw(screen, width, height, stride);
            for (const auto& r : fromScreen.rects) cairo_rectangle(draw.cr, r.x, r.y, r.width, r.height);
            cairo_clip(draw.cr);
            const DisplayObject* until = upTo < damage.leafCount() ? damage.leafObject(upTo) : nullptr;
            if (std::string problem = drawOn(stage, draw.cr, nullptr, nullptr, until); !problem.empty()) {
                d.full = true;  // part of the screen holds the start of the drawing order alone
                dropSnapshot();
                return problem;
            }
        }
        copyRows(cairo_image_surface_get_data(snapshot.get()), cairo_image_surface_get_stride(snapshot.get()), screen,
                 stride, 0, 0, width, height);
        cairo_surface_mark_dirty(snapshot.get());
        if (!d.full) d.rects.insert(d.rects.end(), fromScreen.rects.begin(), fromScreen.rects.end());
        return snapshotKept(upTo, true);
    }

    // Draws part of the drawing order into the snapshot, within `clip` when given.
    std::string drawSnapshot(Stage& stage, const DisplayObject* from, const DisplayObject* until,
                             const render::Damage* clip) {
        cairo_t* cr = cairo_create(snapshot.get());
        if (clip) {
            for (const auto& r : clip->rects) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_clip(cr);
        }
        const std::string problem = drawOn(stage, cr, nullptr, from, until);
        cairo_destroy(cr);
        cairo_surface_flush(snapshot.get());
        return problem;
    }

    // The snapshot now holds this frame's first upTo leaves, unless drawing it met a problem.
    std::string snapshotKept(std::size_t upTo, bool onScreen, std::string problem = "") {
        if (!problem.empty()) {
            dropSnapshot();
            return problem;
        }
        snapshotValid = snapshotFresh = true;
        screenIsSnapshot = onScreen;
        snapshotUpTo = upTo;
        damage.keepSnapshotLeaves(upTo);
        return "";
    }

    // Its memory comes from the pool, and every pixel is set before it is used: drawn from the
    // start (over black) or copied from the screen.
    bool newSnapshot(int width, int height) {
        snapshot = layers.pool().take(width, height, /*cleared=*/false);
        return snapshot && cairo_surface_status(snapshot.get()) == CAIRO_STATUS_SUCCESS;
    }

    void dropSnapshot() {
        snapshotValid = snapshotFresh = false;
        snapshot = {};  // its memory back to the pool
    }

    // A playing sprite's next frame in its sheet's order (the busy indicator plays its sheet in
    // order) is read and expanded now, so the frame that shows it only copies it.
    void readNextSpriteFrames(Stage& stage, const DisplayObject& o, std::chrono::steady_clock::time_point start,
                              double budgetMs) {
        if (!o.isVisible() || !(o.alpha() > 0)) return;
        if (msSince(start) >= budgetMs) return;
        if (o.kind() == DisplayObject::Kind::Sprite) {
            const auto& sprite = static_cast<const Sprite&>(o);
            const ImageSheet& sheet = sprite.sheet();
            const auto next = static_cast<std::size_t>(sprite.sheetFrame());  // 1-based: the one after it
            const auto path = stage.directories().resolve(sheet.file, sheet.baseDir);
            render::SheetPixels pixels;
            if (sprite.isPlaying() && next < sheet.frames.size() && path)
                pictures.sheetFrame(path->string(), stage.area().scale(), sheet, sheet.frames[next], pixels);
            return;
        }
        if (o.kind() == DisplayObject::Kind::Group || o.kind() == DisplayObject::Kind::Container)
            for (const auto& child : static_cast<const Group&>(o).children())
                readNextSpriteFrames(stage, *child, start, budgetMs);
    }

    // Layers marked to be drawn ahead that the next frame does not draw (hidden, or under a hidden
    // group) are made now, at the matrix they have, one at a time while the budget lasts, so
    // the frame that shows one finds it kept. True when some still wait.
    bool drawLayersAhead(Stage& stage, std::chrono::steady_clock::time_point start, double budgetMs) {
        if (lastScreen.empty()) return false;  // a layer is cut to the screen it will be laid on
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(scratch);
        bool waiting = false;
        {
            render::TreePainter painter(cr, stage.directories(), stage.area().scale(), pictures, texts, &layers);
            painter.setScreen(lastScreen);
            auto inBudget = [&] {
                if (msSince(start) < budgetMs) return true;
                waiting = true;
                return false;
            };
            const cairo_matrix_t content = contentMatrix(stage.area());
            const ContentArea& area = stage.area();
            // The clip a frame drawn whole has: the screen, cut to the content area.
            aheadClip = lastScreen.intersect(DeviceRect::of(content, 0, 0, area.width, area.height));
            walkAhead(stage, stage.root(), content, false, painter, inBudget);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
        return waiting;
    }

    template <class InBudget>
    void walkAhead(Stage& stage, const DisplayObject& o, const cairo_matrix_t& parent, bool hidden,
                   render::TreePainter& painter, InBudget& inBudget) {
        cairo_matrix_t local, m;
        if (!render::localMatrix(o, local)) return;
        render::compose(m, local, parent);
        hidden = hidden || !o.isVisible() || !(o.alpha() > 0);
        const bool group = o.kind() == DisplayObject::Kind::Group || o.kind() == DisplayObject::Kind::Container;
        // A layer so marked gets its picture; a group so marked that is no layer is a scene about
        // to fade in, and gets its fade's picture; anything else its pictures read (below).
        if (hidden && o.isLayerDrawnAhead() && (o.isCachedAsLayer() || group)) {
            // Its children are in its picture. One shown is the frame's to draw.
            const auto refused = aheadRefused.find(&o);
            if (refused != aheadRefused.end() && refused->second == o.revision()) return;
            if (!inBudget()) return;
            if (o.isCachedAsLayer() ? painter.prepareLayer(o, m) : painter.prepareIsolated(o, m, aheadClip)) {
                if (refused != aheadRefused.end()) aheadRefused.erase(refused);
            } else {
                aheadRefused[&o] = o.revision();
            }
            return;
        }
        if (hidden && o.isLayerDrawnAhead() && inBudget()) readPicturesAhead(stage, o, m);
        if (group)
            for (const auto& child : static_cast<const Group&>(o).children())
                walkAhead(stage, *child, m, hidden, painter, inBudget);
    }

    // What a marked picture, sprite or text that is no layer needs when it shows: the picture
    // decoded (and resized, where it is laid upright at another size), the sheet expanded, the
    // text laid out. Looking them up keeps them in the caches while the mark is on.
    void readPicturesAhead(Stage& stage, const DisplayObject& o, const cairo_matrix_t& m) {
        const double scale = stage.area().scale();
        if (o.kind() == DisplayObject::Kind::Image) {
            const auto& img = static_cast<const Image&>(o);
            if (img.resolvedPath().empty()) return;
            const render::Picture* picture = pictures.picture(img.resolvedPath(), scale);
            const bool upright = m.xy == 0 && m.yx == 0 && m.xx > 0 && m.yy > 0;
            if (!picture || !upright) return;
            const double w = std::round(img.width() * m.xx), h = std::round(img.height() * m.yy);
            if (w >= 1 && h >= 1 && (w != std::round(picture->pixelWidth) || h != std::round(picture->pixelHeight)))
                pictures.resampledCopy(img.resolvedPath(), scale, static_cast<int>(w), static_cast<int>(h));
        } else if (o.kind() == DisplayObject::Kind::Sprite) {
            const auto& sprite = static_cast<const Sprite&>(o);
            const ImageSheet& sheet = sprite.sheet();
            const auto n = static_cast<std::size_t>(sprite.sheetFrame());
            const auto path = stage.directories().resolve(sheet.file, sheet.baseDir);
            render::SheetPixels pixels;
            if (path && n >= 1 && n <= sheet.frames.size())
                pictures.sheetFrame(path->string(), scale, sheet, sheet.frames[n - 1], pixels);
        } else if (o.kind() == DisplayObject::Kind::Text) {
            const auto& text = static_cast<const Text&>(o);
            if (!text.text().empty()) texts.layout(text.text(), text.style());
        }
    }

    void copySnapshot(const render::Damage& d, std::uint8_t* data, int width, int height, int stride) const {
        const std::uint8_t* from = cairo_image_surface_get_data(snapshot.get());
        const int fromStride = cairo_image_surface_get_stride(snapshot.get());
        auto copy = [&](int x, int y, int w, int h) { copyRows(data, stride, from, fromStride, x, y, w, h); };
        if (d.full) return copy(0, 0, width, height);
        for (const auto& r : d.rects) copy(r.x, r.y, r.width, r.height);
    }

    // Draws the stage on cr, whose current matrix maps screen pixels; returns the first problem.
    // With `from` or `until`, only that part of the drawing order (see TreePainter::setRange),
    // over what is already there unless it starts at the beginning.
    std::string drawOn(Stage& stage, cairo_t* cr, OverlayPainter* overlay, const DisplayObject* from = nullptr,
                       const DisplayObject* until = nullptr) {
        const ContentArea& area = stage.area();
        render::TreePainter painter(cr, stage.directories(), area.scale(), pictures, texts, &layers);
        painter.setRange(from, until);
        painter.setScreen(screenArea);
        const DisplayObject* fading = std::exchange(fadingFromScreen, nullptr);
        SurfaceRef unfilledScreen = std::exchange(screenCopy, {});
        cairo_save(cr);
        cairo_matrix_t screen;
        cairo_get_matrix(cr, &screen);
        cairo_identity_matrix(cr);
        DeviceRect clip;
        cairo_clip_extents(cr, &clip.x0, &clip.y0, &clip.x1, &clip.y1);
        cairo_set_matrix(cr, &screen);
        const cairo_matrix_t content = contentMatrix(area);
        cairo_matrix_t contentToDevice;
        cairo_matrix_multiply(&contentToDevice, &content, &screen);
        const DeviceRect contentPixels = DeviceRect::of(contentToDevice, 0, 0, area.width, area.height);
        // Black under everything; the bars around the content stay black. Where there are no bars
        // to paint the painter lays it, so that a scene fading whole fades over it in one pass.
        const bool noBars = contentPixels.x0 <= clip.x0 && contentPixels.y0 <= clip.y0 &&
                            contentPixels.x1 >= clip.x1 && contentPixels.y1 >= clip.y1;
        if (!from && unfilledScreen && !noBars) fillFromTarget(cr, unfilledScreen);
        if (!from) painter.startOnBlack(fading, std::move(unfilledScreen), noBars);
        if (!from && noBars) {
            painter.oweBlack();
        } else if (!from) {
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
        }
        cairo_transform(cr, &content);
        cairo_rectangle(cr, 0, 0, area.width, area.height);
        cairo_clip(cr);
        cairo_matrix_t toDevice;
        cairo_get_matrix(cr, &toDevice);
        clip = clip.intersect(DeviceRect::of(toDevice, 0, 0, area.width, area.height));
        // The root group sits at the content origin, so draw() applies its own placement.
        painter.draw(stage.root(), clip);
        painter.settleBlack();
        cairo_restore(cr);
        if (overlay) {
            cairo_save(cr);
            overlay->paintOverlay(cr, area);
            cairo_restore(cr);
        }
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return std::string("cairo: ") + cairo_status_to_string(cairo_status(cr));
        if (!painter.problem().empty()) return painter.problem();
        checkFonts();  // a text drawn has waited for the set-up
        return fontProblem.value_or("");
    }
};

Renderer::Renderer(const Directories& dirs) : impl_(std::make_unique<Impl>()) {
    impl_->dirs = dirs;
}

Renderer::~Renderer() = default;

const std::string& Renderer::lastError() const { return impl_->lastError; }

void Renderer::renderStage(Stage& stage, PixelBuffer& out, OverlayPainter* overlay) {
    // An overlay is drawn on a copy, so the stage's own pixels are kept for the next frame.
    PixelBuffer& target = overlay ? impl_->kept : out;
    const ContentArea& area = stage.area();
    if (target.width != area.pixelWidth || target.height != area.pixelHeight || target.data.empty()) {
        if (!sizeBuffer(target, area.pixelWidth, area.pixelHeight)) {
            target = PixelBuffer{};
            out = PixelBuffer{};
            impl_->lastError = "screen size out of range";
            return;
        }
        impl_->damage.forget();
    }
    impl_->paintKept(stage, target.data.data(), target.width, target.height, target.stride);
    if (!overlay) return;
    out = target;
    CairoDraw draw(out);
    cairo_save(draw.cr);
    overlay->paintOverlay(draw.cr, area);
    cairo_restore(draw.cr);
}

void Renderer::renderStageToImage(Stage& stage, void* imageSurface) {
    auto* surface = static_cast<cairo_surface_t*>(imageSurface);
    const ContentArea& area = stage.area();
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(surface) != area.pixelWidth ||
        cairo_image_surface_get_height(surface) != area.pixelHeight) {
        impl_->damage.forget();
        cairo_t* cr = cairo_create(surface);
        impl_->paintStage(stage, cr, nullptr);
        cairo_destroy(cr);
        return;
    }
    cairo_surface_flush(surface);
    impl_->paintKept(stage, cairo_image_surface_get_data(surface), area.pixelWidth, area.pixelHeight,
                     cairo_image_surface_get_stride(surface));
    cairo_surface_mark_dirty(surface);
}

void Renderer::setFullRepaint(bool always) { impl_->fullRepaint = always; }

void Renderer::forgetLastFrame() { impl_->damage.forget(); }

bool Renderer::betweenFrames(Stage& stage, double budgetMs) {
    const auto start = std::chrono::steady_clock::now();
    bool more = impl_->layers.pool().prepare(budgetMs);
    impl_->readNextSpriteFrames(stage, stage.root(), start, budgetMs);
    more = impl_->drawLayersAhead(stage, start, budgetMs) || more;
    return more;
}

void Renderer::renderStageTo(Stage& stage, void* cairo, OverlayPainter* overlay) {
    impl_->paintStage(stage, static_cast<cairo_t*>(cairo), overlay);
}

bool Renderer::captureArea(Stage& stage, double x, double y, double w, double h, const std::string& pngPath,
                           OverlayPainter* overlay) {
    const ContentArea& area = stage.area();
    const double s = area.scale();
    const double px = std::round(area.offsetX() + x * s), py = std::round(area.offsetY() + y * s);
    PixelBuffer buf;
    if (!std::isfinite(px) || !std::isfinite(py) ||
        !sizeBuffer(buf, static_cast<int>(std::lround(w * s)), static_cast<int>(std::lround(h * s)))) {
        impl_->lastError = "capture area is empty or too large";
        return false;
    }
    {
        CairoDraw draw(buf);
        cairo_translate(draw.cr, -px, -py);
        impl_->paintStage(stage, draw.cr, overlay);
    }
    return writePng(buf, pngPath);
}

bool Renderer::captureObject(Stage& stage, DisplayObject& obj, const std::string& pngPath) {
    const ContentArea& area = stage.area();
    cairo_matrix_t parent = contentMatrix(area);
    std::vector<const DisplayObject*> ancestors;
    for (const Group* g = obj.parent(); g; g = g->parent()) ancestors.push_back(g);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        cairo_matrix_t local;
        if (!render::localMatrix(**it, local)) {
            impl_->lastError = "capture: the object's parent has no size on screen";
            return false;
        }
        cairo_matrix_multiply(&parent, &local, &parent);
    }
    cairo_matrix_t local, full;
    if (!render::localMatrix(obj, local)) {
        impl_->lastError = "capture: the object has no size on screen";
        return false;
    }
    cairo_matrix_multiply(&full, &local, &parent);

    impl_->pictures.beginFrame();
    impl_->texts.beginFrame();
    // Bounds first, with a painter that draws nothing yet.
    PixelBuffer probe;
    sizeBuffer(probe, 1, 1);
    DeviceRect b;
    {
        CairoDraw draw(probe);
        render::TreePainter measure(draw.cr, stage.directories(), area.scale(), impl_->pictures, impl_->texts, &impl_->layers);
        b = measure.bounds(obj, full);
    }
    // Bounds that land a hair past a pixel edge do not earn another pixel.
    const DeviceRect px{std::floor(b.x0 + 1e-6), std::floor(b.y0 + 1e-6), std::ceil(b.x1 - 1e-6), std::ceil(b.y1 - 1e-6)};
    PixelBuffer buf;
    if (b.empty() || !sizeBuffer(buf, static_cast<int>(px.x1 - px.x0), static_cast<int>(px.y1 - px.y0))) {
        impl_->lastError = "capture: the object draws nothing";
        return false;
    }
    {
        CairoDraw draw(buf);  // transparent around what the object covers
        cairo_translate(draw.cr, -px.x0, -px.y0);
        cairo_transform(draw.cr, &parent);
        render::TreePainter painter(draw.cr, stage.directories(), area.scale(), impl_->pictures, impl_->texts, &impl_->layers);
        painter.draw(obj, DeviceRect{0, 0, px.x1 - px.x0, px.y1 - px.y0}, /*ignoreVisibility=*/true);
        impl_->lastError = painter.problem();
    }
    return writePng(buf, pngPath);
}

bool Renderer::writePng(const PixelBuffer& buf, const std::string& pngPath) const {
    if (buf.width <= 0 || buf.height <= 0 || buf.stride < cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, buf.width) ||
        buf.data.size() < static_cast<std::size_t>(buf.stride) * static_cast<std::size_t>(buf.height)) {
        impl_->lastError = "writePng: the pixel buffer is empty or inconsistent";
        return false;
    }
    // Cairo only reads the pixels when writing a PNG.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<std::uint8_t*>(buf.data.data()),
                                                                   CAIRO_FORMAT_ARGB32, buf.width, buf.height, buf.stride);
    const std::string partial = pngPath + ".part";
    const cairo_status_t status = cairo_surface_write_to_png(surface, partial.c_str());
    cairo_surface_destroy(surface);
    std::error_code ec;
    if (status != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(partial, ec);
        impl_->lastError = "cannot write " + pngPath + ": " + cairo_status_to_string(status);
        return false;
    }
    std::filesystem::rename(partial, pngPath, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        impl_->lastError = "cannot write " + pngPath + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace tessel
