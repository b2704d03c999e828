#pragma once
// The simulator's window: a GtkWindow at the device's pixel size holding a GtkFixed with the
// drawing area at the bottom and the native widgets above it. Each frame steps the runtime and
// redraws only when the stage or the runtime asked for it.
#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <memory>
#include <string>

#include "Engine.h"
#include "render/Renderer.h"

namespace tessel::gtk {

// Where native widgets live: window pixels over the drawing, placed from content units.
class WidgetLayer {
public:
    WidgetLayer(GtkWidget* fixed, ContentArea area) : fixed_(fixed), area_(area) {}
    GtkFixed* fixed() const { return GTK_FIXED(fixed_); }
    const ContentArea& area() const { return area_; }
    // Puts (or moves) a child so it covers the content rectangle of centre (cx, cy) and size w x h.
    void place(GtkWidget* child, double cx, double cy, double w, double h) const;
    double toPixels(double units) const { return units * area_.scale(); }

private:
    GtkWidget* fixed_;
    ContentArea area_;
};

struct WindowHooks {
    std::function<void(const KeyEvent&)> key;        // hardware keys (Escape is "back")
    std::function<void(bool suspended)> minimised;   // minimise / restore
    std::function<void()> closeRequested;            // the window's close button
    std::function<bool()> touchesBlocked;            // the activity indicator swallows touches
    std::function<void()> firstFrameDrawn;           // inside the paint that drew the app's first frame
    std::function<void()> afterFirstFrame;           // once that paint is over
};

class SimWindow {
public:
    SimWindow(Engine& engine, const std::string& title, WindowHooks hooks, bool visible);
    ~SimWindow();
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    GtkWindow* toplevel() const { return GTK_WINDOW(window_); }
    std::shared_ptr<WidgetLayer> layer() const { return layer_; }
    void setTitle(const std::string& title);
    void setSpinner(bool on);
    bool spinnerShown() const { return spinnerOn_; }
    // A small banner at the top of the window for a few seconds (local notifications).
    void showBanner(const std::string& text);

    // One frame: steps the runtime, then draws if something changed.
    void frame();
    // Draws now if something changed since the last frame.
    void present();
    // Waits (up to a second) until a queued redraw has reached the screen.
    void flushDraw();
    // PNG of the window as it is on the display (dialogs over it included).
    bool screenshot(const std::string& pngPath) const;
    double firstFrameMs() const { return firstFrameMs_; }

    // Mouse as touch, in window pixels; Ctrl pinches with two fingers mirrored around the press.
    void mousePress(double px, double py, bool ctrl);
    void mouseMotion(double px, double py);
    void mouseRelease(double px, double py);

private:
    static gboolean onTick(gpointer self);
    static gboolean onFirstFrame(gpointer self);
    static gboolean onAfterFirstFrame(gpointer self);
    static gboolean onBetweenFrames(gpointer self);
    static gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer self);
    static gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer self);
    static gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer self);
    static gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer self);
    static gboolean onState(GtkWidget*, GdkEventWindowState* e, gpointer self);
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
    void touch(int id, TouchPhase phase, double px, double py);
    void makeBanner();
    cairo_surface_t* makeFrameSurface() const;

    Engine& engine_;
    WindowHooks hooks_;
    Renderer renderer_;
    cairo_surface_t* frame_ = nullptr;
    std::future<void> framePrepared_;  // the frame's pages being touched in
    bool rendered_ = false;
    GtkWidget* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    GtkWidget* canvas_ = nullptr;
    GtkWidget* spinner_ = nullptr;
    GtkWidget* banner_ = nullptr;
    GtkWidget* bannerLabel_ = nullptr;
    std::shared_ptr<WidgetLayer> layer_;
    guint tickSource_ = 0;
    guint firstSource_ = 0;
    guint afterFirstSource_ = 0;
    guint betweenSource_ = 0;
    bool spinnerOn_ = false;
    bool inFrame_ = false;
    bool drawQueued_ = false;
    bool drawn_ = false;
    double createdUs_ = 0;
    double firstFrameMs_ = -1;

    // Mouse state: a plain touch (finger 0) or a pinch (fingers 0 and 1).
    enum class Drag { None, Touch, PinchArmed, Pinch } drag_ = Drag::None;
    double pressX_ = 0, pressY_ = 0;
    Lifetime life_;
    TimerHandle bannerTimer_;
};

}  // namespace tessel::gtk
