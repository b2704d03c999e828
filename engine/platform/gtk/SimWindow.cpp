/*
 * Shows the running app in a GTK window and turns mouse and keyboard events into its input. A
 * timer calls frame(), which steps the runtime and then has present() render the stage into one
 * image surface, frame_; GTK later calls onDraw() to copy that surface to the canvas. Touches go
 * straight to the stage and call present() themselves. Everything runs on the GTK main loop except
 * a helper thread that prepares the memory of frame_, so rendering must wait for that thread once.
 */
#include "platform/gtk/SimWindow.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/gtk/X11FramePut.h"

namespace tessel::gtk {

namespace {
constexpr guint kFrameIntervalMs = 16;  // up to 60 frames a second

// Maps the pages of fresh memory in one go where the kernel can (much cheaper than a fault a
// page), else by writing them.
void bringInPages(unsigned char* data, std::size_t bytes) {
    const auto pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    // madvise needs a page-aligned start, so the range shrinks inwards to whole pages. With
    // 4096-byte pages, 10000 bytes at address 4112 give begin 8192 and end 12288, leaving 4080
    // bytes before and 1824 after to be written by hand.
    const std::uintptr_t begin = (from + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t end = (from + bytes) & ~(pageSize - 1);
    if (end > begin && ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0) {
        std::memset(data, 0, begin - from);  // the partial pages at either end
        std::memset(reinterpret_cast<unsigned char*>(end), 0, from + bytes - end);
        return;
    }
    // Reached when the range holds no whole page or the kernel refuses the request; writing every
    // byte touches the pages just as well.
    std::memset(data, 0, bytes);
}
constexpr double kBannerMs = 4000;
constexpr double kPinchArmPx = 10;  // a pinch starts once the mouse has moved this far
constexpr int kSpinnerPx = 64;

const char* kBannerCss =
    "box.banner { background-color: rgba(30,30,30,0.9); border-radius: 8px; padding: 10px; }"
    "box.banner label { color: white; }";
}  // namespace

void WidgetLayer::place(GtkWidget* child, double cx, double cy, double w, double h) const {
    // Content units become window pixels, and the centre becomes a top left corner. At scale 2
    // with no offset, a child 50 wide centred on 100 gets 100 pixels of width and starts at (100 -
    // 25) * 2 = 150. The size is kept to at least 1, as GTK gives requests of 0 and -1 other
    // meanings.
    const double s = area_.scale();
    const int pw = std::max(1, static_cast<int>(std::lround(w * s)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * s)));
    const int px = static_cast<int>(std::lround(area_.offsetX() + (cx - w / 2) * s));
    const int py = static_cast<int>(std::lround(area_.offsetY() + (cy - h / 2) * s));
    gtk_widget_set_size_request(child, pw, ph);
    // A child already in this container is moved. Any other must have no parent yet, as
    // gtk_fixed_put requires.
    if (gtk_widget_get_parent(child) == fixed_)
        gtk_fixed_move(GTK_FIXED(fixed_), child, px, py);
    else
        gtk_fixed_put(GTK_FIXED(fixed_), child, px, py);
}

SimWindow::SimWindow(Engine& engine, const std::string& title, WindowHooks hooks, bool visible)
    : engine_(engine), hooks_(std::move(hooks)), renderer_(engine.directories()) {
    // In microseconds; onDraw() measures the time to the first frame from here.
    createdUs_ = static_cast<double>(g_get_monotonic_time());
    const ContentArea& area = engine.stage().area();
    // Fresh memory costs a page fault per page on first touch: the frame's pages are brought in
    // on a helper thread while GTK builds the window (its theme takes a good while).
    frame_ = makeFrameSurface();
    unsigned char* frameData = cairo_image_surface_get_data(frame_);
    const std::size_t frameBytes = static_cast<std::size_t>(cairo_image_surface_get_stride(frame_)) *
                                   static_cast<std::size_t>(cairo_image_surface_get_height(frame_));
    // The helper is given the raw pixels and their size, not the window object. Until the future
    // has been waited for, nothing else may write to frame_ or free it.
    if (frameData) framePrepared_ = std::async(std::launch::async, [frameData, frameBytes] {
        bringInPages(frameData, frameBytes);
    });

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Our own reference keeps the pointer valid after gtk_widget_destroy; the destructor gives it
    // back.
    g_object_ref_sink(window_);
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);

    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);

    canvas_ = gtk_drawing_area_new();
    gtk_widget_set_size_request(canvas_, area.pixelWidth, area.pixelHeight);
    gtk_widget_add_events(canvas_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                       GDK_POINTER_MOTION_MASK);
    gtk_widget_set_can_focus(canvas_, TRUE);  // clicking the drawing takes the keyboard away
    // Added first, so the widgets put into the container later are drawn above it.
    gtk_fixed_put(GTK_FIXED(fixed_), canvas_, 0, 0);
    layer_ = std::make_shared<WidgetLayer>(fixed_, area);

    g_signal_connect(canvas_, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(canvas_, "button-press-event", G_CALLBACK(onButton), this);
    g_signal_connect(canvas_, "button-release-event", G_CALLBACK(onButton), this);
    g_signal_connect(canvas_, "motion-notify-event", G_CALLBACK(onMotion), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(onKey), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(onState), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);

    // Shows the contents but not the window itself, which stays hidden unless visible is set.
    gtk_widget_show_all(fixed_);
    if (visible) gtk_widget_show(window_);
    tickSource_ = g_timeout_add_full(G_PRIORITY_DEFAULT, kFrameIntervalMs, onTick, this, nullptr);
    // The first frame as soon as the loop runs, not a frame interval later.
    firstSource_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, onFirstFrame, this, nullptr);
}

gboolean SimWindow::onFirstFrame(gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    // The id is cleared because returning G_SOURCE_REMOVE ends the source, and the destructor must
    // not remove an id that is gone. The other one-time sources do the same.
    self->firstSource_ = 0;
    self->frame();
    return G_SOURCE_REMOVE;
}

gboolean SimWindow::onAfterFirstFrame(gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    self->afterFirstSource_ = 0;
    // Called without a test for an empty hook, since onDraw() queues this source only when the
    // hook is set.
    self->hooks_.afterFirstFrame();
    return G_SOURCE_REMOVE;
}

// The renderer's work for the frames to come, once nothing else is waiting.
gboolean SimWindow::onBetweenFrames(gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    // Runs again as long as the renderer reports more work. Once it ends, the zero id lets
    // present() start a new round.
    if (self->renderer_.betweenFrames(self->engine_.stage())) return G_SOURCE_CONTINUE;
    self->betweenSource_ = 0;
    return G_SOURCE_REMOVE;
}

SimWindow::~SimWindow() {
    // The helper thread may still be writing to the pixels of frame_, which are released below.
    if (framePrepared_.valid()) framePrepared_.wait();
    // The sources and signal handlers carry a bare pointer to this object, so they go before the
    // widgets are destroyed; otherwise an event during teardown could reach a half-destroyed
    // window.
    if (tickSource_) g_source_remove(tickSource_);
    if (firstSource_) g_source_remove(firstSource_);
    if (afterFirstSource_) g_source_remove(afterFirstSource_);
    if (betweenSource_) g_source_remove(betweenSource_);
    g_signal_handlers_disconnect_by_data(canvas_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    if (frame_) cairo_surface_destroy(frame_);
}

void SimWindow::setTitle(const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void SimWindow::setSpinner(bool on) {
    spinnerOn_ = on;
    // Switching off a spinner that was never made creates nothing. The first switch-on makes it
    // and centres it: in a window 320 pixels wide it starts at (320 - 64) / 2 = 128.
    if (!spinner_) {
        if (!on) return;
        const ContentArea& area = engine_.stage().area();
        spinner_ = gtk_spinner_new();
        gtk_widget_set_size_request(spinner_, kSpinnerPx, kSpinnerPx);
        gtk_fixed_put(GTK_FIXED(fixed_), spinner_, (area.pixelWidth - kSpinnerPx) / 2,
                      (area.pixelHeight - kSpinnerPx) / 2);
    }
    gtk_widget_set_visible(spinner_, on);
    if (on)
        gtk_spinner_start(GTK_SPINNER(spinner_));
    else
        gtk_spinner_stop(GTK_SPINNER(spinner_));
}

// Made on first use: most runs never show one, and every widget adds to the launch.
void SimWindow::makeBanner() {
    const ContentArea& area = engine_.stage().area();
    banner_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_style_context_add_class(gtk_widget_get_style_context(banner_), "banner");
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kBannerCss, -1, nullptr);
    // A provider added to one widget's style context does not reach its children, so the label
    // gets the same provider below.
    gtk_style_context_add_provider(gtk_widget_get_style_context(banner_), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    bannerLabel_ = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(bannerLabel_), TRUE);
    gtk_style_context_add_provider(gtk_widget_get_style_context(bannerLabel_), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_box_pack_start(GTK_BOX(banner_), bannerLabel_, TRUE, TRUE, 0);
    // Showing the box later does not show what is inside it, so the label is made visible here.
    gtk_widget_show(bannerLabel_);
    // 40 pixels narrower than the window and placed at 20, which leaves 20 on either side. A
    // height of -1 lets the text decide.
    gtk_widget_set_size_request(banner_, area.pixelWidth - 40, -1);
    gtk_fixed_put(GTK_FIXED(fixed_), banner_, 20, 20);
}

void SimWindow::showBanner(const std::string& text) {
    if (!banner_) makeBanner();
    gtk_label_set_text(GTK_LABEL(bannerLabel_), text.c_str());
    gtk_widget_show(banner_);
    // Without this, the timer of an earlier banner would hide the new one too soon. A banner shown
    // at 0 s and replaced at 3 s now disappears at 7 s.
    bannerTimer_.cancel();
    bannerTimer_ = engine_.runtime().afterOnWallClock(
        kBannerMs, [this](const TimerEvent&) { gtk_widget_hide(banner_); }, &life_);
}

gboolean SimWindow::onTick(gpointer self) {
    static_cast<SimWindow*>(self)->frame();
    return G_SOURCE_CONTINUE;
}

void SimWindow::frame() {
    if (inFrame_) return;  // a runtime callback pumping the loop must not step it again
    inFrame_ = true;
    engine_.runtime().step();
    inFrame_ = false;
    // Outside the guarded part and after the step, so what the step changed is drawn in the same
    // tick. A nested call has already returned above and does not draw.
    present();
}

void SimWindow::present() {
    Stage& stage = engine_.stage();
    const bool asked = engine_.runtime().takeRedrawRequest();
    // Either a redraw request or a running animation is enough; with neither, the last image stays
    // as it is.
    if (!asked && !stage.isAnimating()) return;
    // Waits for the helper thread, which could otherwise zero pixels that have just been drawn.
    // After get() the future is no longer valid, so later frames skip this.
    if (framePrepared_.valid()) framePrepared_.get();
    renderer_.renderStageToImage(stage, frame_);  // only what changed since the last frame
    rendered_ = true;
    gtk_widget_queue_draw(canvas_);
    // Cleared by onDraw(); flushDraw() watches it.
    drawQueued_ = true;
    // One idle source at a time, at low priority so that input, ticks and painting go first.
    if (!betweenSource_) betweenSource_ = g_idle_add_full(G_PRIORITY_LOW, onBetweenFrames, this, nullptr);
}

void SimWindow::flushDraw() {
    // The frame clock paints on its own schedule, so a queued draw may not be pending yet.
    const gint64 deadline = g_get_monotonic_time() + 1000 * 1000;
    // Ends when onDraw() has run, when the canvas is not mapped and so gets no paint, or after one
    // second (1000 * 1000 microseconds).
    while (drawQueued_ && gtk_widget_get_mapped(canvas_) && g_get_monotonic_time() < deadline) {
        // Does not block, and may dispatch ticks and input as well as the paint, so frame() can
        // run inside this loop. The 1 ms sleep keeps the wait from using a whole processor core.
        g_main_context_iteration(nullptr, FALSE);
        if (drawQueued_) g_usleep(1000);
    }
}

// The app's drawing at the screen's pixel size, by the same renderer as headless, so its pixels
// are the screenshots' pixels.
cairo_surface_t* SimWindow::makeFrameSurface() const {
    const ContentArea& area = engine_.stage().area();
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.pixelWidth, area.pixelHeight);
}

gboolean SimWindow::onDraw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    self->drawQueued_ = false;
    if (!self->rendered_) {
        cairo_set_source_rgb(cr, 0, 0, 0);  // nothing rendered yet
        cairo_paint(cr);
    } else if (!putFrameX11(cr, self->frame_)) {
        // Fallback when the direct X11 copy declines. The SOURCE operator replaces the pixels
        // instead of blending them, so transparent parts of the frame do not mix with the
        // background.
        cairo_set_source_surface(cr, self->frame_, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    }
    // The black paint before the first render does not count, and drawn_ keeps this block to a
    // single run.
    if (!self->drawn_ && self->rendered_) {  // the first frame that shows the app's drawing
        self->drawn_ = true;
        self->firstFrameMs_ = (static_cast<double>(g_get_monotonic_time()) - self->createdUs_) / 1000.0;
        // Sends the buffered drawing requests to the display before the hook runs.
        gdk_display_flush(gtk_widget_get_display(self->canvas_));
        if (self->hooks_.firstFrameDrawn) self->hooks_.firstFrameDrawn();
        if (self->hooks_.afterFirstFrame)
            self->afterFirstSource_ = g_idle_add_full(G_PRIORITY_LOW, onAfterFirstFrame, self, nullptr);
    }
    return TRUE;
}

void SimWindow::touch(int id, TouchPhase phase, double px, double py) {
    engine_.runtime().runGuarded("touch", [&] { engine_.stage().touch(RawTouch{id, phase, px, py}); });
    // Draws the effect of the touch at once rather than at the next tick, up to 16 ms later.
    present();
}

void SimWindow::mousePress(double px, double py, bool ctrl) {
    // A press during a drag is ignored, so finger 0 cannot begin twice.
    if (drag_ != Drag::None) return;
    // Tested on the press alone: a drag already under way goes on and still gets its end.
    if (hooks_.touchesBlocked && hooks_.touchesBlocked()) return;
    pressX_ = px;
    pressY_ = py;
    if (ctrl) {
        // Nothing is sent to the stage yet; the press point becomes the centre of the pinch.
        drag_ = Drag::PinchArmed;
        return;
    }
    drag_ = Drag::Touch;
    touch(0, TouchPhase::Began, px, py);
}

void SimWindow::mouseMotion(double px, double py) {
    switch (drag_) {
    case Drag::None: return;
    case Drag::Touch: touch(0, TouchPhase::Moved, px, py); return;
    case Drag::PinchArmed:
        // For a press at (100, 100), moving to (106, 108) is a distance of exactly 10 and starts
        // the pinch. Finger 0 begins at the mouse, and finger 1 at the mirrored point (2 * 100 -
        // 106, 2 * 100 - 108) = (94, 92).
        if (std::hypot(px - pressX_, py - pressY_) < kPinchArmPx) return;
        drag_ = Drag::Pinch;
        touch(0, TouchPhase::Began, px, py);
        touch(1, TouchPhase::Began, 2 * pressX_ - px, 2 * pressY_ - py);
        return;
    case Drag::Pinch:
        touch(0, TouchPhase::Moved, px, py);
        touch(1, TouchPhase::Moved, 2 * pressX_ - px, 2 * pressY_ - py);
        return;
    }
}

void SimWindow::mouseRelease(double px, double py) {
    const Drag was = drag_;
    // Reset before the touches go out, so the state is already clean for whatever they set off.
    // Releasing an armed pinch that never moved far enough sends no touch.
    drag_ = Drag::None;
    if (was == Drag::Touch) touch(0, TouchPhase::Ended, px, py);
    if (was == Drag::Pinch) {
        touch(0, TouchPhase::Ended, px, py);
        touch(1, TouchPhase::Ended, 2 * pressX_ - px, 2 * pressY_ - py);
    }
}

gboolean SimWindow::onButton(GtkWidget* w, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    if (e->button != GDK_BUTTON_PRIMARY) return FALSE;
    // GTK reports a double click with an extra event type besides the ordinary presses. Matching
    // just the two plain types keeps each click to one press and one release.
    if (e->type == GDK_BUTTON_PRESS) {
        gtk_widget_grab_focus(w);  // leaves any text field, as tapping outside it does
        self->mousePress(e->x, e->y, (e->state & GDK_CONTROL_MASK) != 0);
    } else if (e->type == GDK_BUTTON_RELEASE) {
        self->mouseRelease(e->x, e->y);
    }
    return TRUE;
}

gboolean SimWindow::onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    static_cast<SimWindow*>(data)->mouseMotion(e->x, e->y);
    return TRUE;
}

gboolean SimWindow::onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    // FALSE passes the key on, so typing still reaches the native text fields.
    if (e->keyval != GDK_KEY_Escape || !self->hooks_.key) return FALSE;
    self->hooks_.key(KeyEvent{"back", e->type == GDK_KEY_PRESS ? KeyEvent::Phase::Down : KeyEvent::Phase::Up});
    return TRUE;
}

gboolean SimWindow::onState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    // The event also reports other state changes, such as focus; changed_mask picks out those that
    // minimise or restore the window.
    if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) && self->hooks_.minimised)
        self->hooks_.minimised((e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    return FALSE;
}

gboolean SimWindow::onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<SimWindow*>(data);
    if (self->hooks_.closeRequested) self->hooks_.closeRequested();
    // TRUE also stops GTK's default handler, which would destroy the window by itself.
    return TRUE;  // the owner destroys the window
}

bool SimWindow::screenshot(const std::string& pngPath) const {
    GdkWindow* gw = gtk_widget_get_window(window_);
    GdkPixbuf* shot = nullptr;
    if (gw && gdk_window_is_viewable(gw)) {
        // What the display shows in the window's rectangle, dialogs above it included.
        gdk_display_sync(gdk_window_get_display(gw));
        int x = 0, y = 0;
        // The position is relative to the root window, which the picture is taken from.
        gdk_window_get_origin(gw, &x, &y);
        const int w = gdk_window_get_width(gw), h = gdk_window_get_height(gw);
        shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, w, h);
    }
    if (!shot) {
        // Hidden or unmapped: draw the widgets offscreen instead.
        const int w = std::max(1, gtk_widget_get_allocated_width(window_));
        // At least 1, because a widget without an allocation may report no usable size and an
        // empty image cannot be made.
        const int h = std::max(1, gtk_widget_get_allocated_height(window_));
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        gtk_widget_draw(window_, cr);
        cairo_destroy(cr);
        // The pixels are copied into the pixbuf, so the surface can be released right after.
        shot = gdk_pixbuf_get_from_surface(s, 0, 0, w, h);
        cairo_surface_destroy(s);
    }
    if (!shot) return false;
    GError* err = nullptr;
    const bool ok = gdk_pixbuf_save(shot, pngPath.c_str(), "png", &err, nullptr);
    if (err) g_error_free(err);
    g_object_unref(shot);
    return ok;
}

}  // namespace tessel::gtk
