/*
 * Paints the recorded native widgets with Cairo and Pango so that they appear in rendered
 * pictures. The entry point switches to content units, then walks the live widgets from back to
 * front and hands each to its own painter. The painters share a few text helpers, which turn a
 * Style into a Pango layout, measure it and draw it. Nothing here changes the widgets; their state
 * is read anew on each call.
 */
#include "platform/headless/NativeOverlay.h"

#include <algorithm>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "render/FontSystem.h"

namespace tessel::headless {

namespace {

struct Style {
    const char* family = "Sans";
    double size = 14;
    bool bold = false;
    Color color = Color::black();
    PangoAlignment align = PANGO_ALIGN_LEFT;
    double wrapWidth = 0;  // 0: one line
};

// A layout in content units, on the renderer's shared font configuration (so the app's font
// names resolve as they do on the stage).
PangoLayout* makeLayout(cairo_t*, const std::string& text, const Style& s) {
    // The caller owns the returned layout and must release it with g_object_unref.
    PangoLayout* layout = pango_layout_new(fontsystem::context());
    PangoFontDescription* font = pango_font_description_from_string(s.family);
    // An absolute size is in device units and not points, so no screen resolution enters into it.
    // Pango counts in 1/1024 units: size 14 is passed as 14336.
    pango_font_description_set_absolute_size(font, s.size * PANGO_SCALE);
    if (s.bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_set_alignment(layout, s.align);
    if (s.wrapWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(s.wrapWidth * PANGO_SCALE));
        // Breaks between words where possible, and inside a word only when it is too long for a
        // line, as a web address may be.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    }
    return layout;
}

double layoutHeight(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
}

double layoutWidth(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(w) / PANGO_SCALE;
}

void setColor(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Draws text with its top-left at (x, y); returns its height.
double drawText(cairo_t* cr, const std::string& text, const Style& s, double x, double y) {
    PangoLayout* layout = makeLayout(cr, text, s);
    double h = layoutHeight(layout);
    setColor(cr, s.color);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    return h;
}

double textHeight(cairo_t* cr, const std::string& text, const Style& s) {
    PangoLayout* layout = makeLayout(cr, text, s);
    double h = layoutHeight(layout);
    g_object_unref(layout);
    return h;
}

// Four quarter circles, clockwise from the top right; Cairo adds the straight edges between them.
// The new sub-path prevents a stray line from the previous point. r should not exceed half the
// shorter side.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
    cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
    cairo_close_path(cr);
}

// One bullet per code point, not per byte. UTF-8 continuation bytes have the form 10xxxxxx and are
// skipped, so "é" (C3 A9) gives a single bullet.
std::string masked(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) out += "\u2022";
    return out;
}

void paintField(cairo_t* cr, const HeadlessTextField& f, bool focused) {
    // Fields are positioned by their centre: x = 100 with w = 80 puts the left edge at 60.
    double x = f.x - f.w / 2, y = f.y - f.h / 2;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, f.w, f.h);
    if (f.background) {
        setColor(cr, Color::white());
        cairo_fill_preserve(cr);
    }
    setColor(cr, focused ? Color::rgb255(40, 110, 240) : Color::grey(150));
    cairo_set_line_width(cr, focused ? 1.5 : 1);
    cairo_stroke(cr);
    // The stroke used up the path, so the rectangle is laid down again for the clip. Clipping
    // keeps long text inside the frame until the restore at the end.
    cairo_rectangle(cr, x, y, f.w, f.h);
    cairo_clip(cr);

    bool empty = f.text().empty();
    Style s;
    s.family = f.font.c_str();
    s.size = f.fontSize;
    s.color = empty ? Color::grey(160) : f.color;
    s.align = f.align < 0 ? PANGO_ALIGN_LEFT : f.align == 0 ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT;
    // Leaves 4 units free on each side. The minimum of 1 matters because a wrapWidth of 0 would
    // mean no wrapping at all.
    s.wrapWidth = std::max(1.0, f.w - 8);
    // Only typed text is masked; the placeholder of a secure field stays readable.
    std::string shown = empty ? f.placeholder : f.secure ? masked(f.text()) : f.text();
    double h = textHeight(cr, shown.empty() ? " " : shown, s);
    drawText(cr, shown, s, x + 4, f.y - h / 2);
    cairo_restore(cr);
}

void paintWebView(cairo_t* cr, const HeadlessWebView& v) {
    double x = v.x - v.w / 2, y = v.y - v.h / 2;
    cairo_save(cr);
    cairo_rectangle(cr, x, y, v.w, v.h);
    setColor(cr, Color::grey(245));
    cairo_fill_preserve(cr);
    setColor(cr, Color::grey(90));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    cairo_rectangle(cr, x, y, v.w, v.h);
    cairo_clip(cr);
    Style title;
    title.size = 12;
    title.bold = true;
    title.color = Color::grey(90);
    double h = drawText(cr, "Web page", title, x + 6, y + 6);
    Style url;
    url.size = 11;
    url.color = Color::rgb255(30, 70, 180);
    url.wrapWidth = std::max(1.0, v.w - 12);
    std::string current = v.currentUrl();
    // The address starts 4 units below the heading: 6 of top margin, the heading's height h, then
    // the gap.
    drawText(cr, current.empty() ? "(loading)" : current, url, x + 6, y + 10 + h);
    cairo_restore(cr);
}

void paintIndicator(cairo_t* cr, const ContentArea& area) {
    double cx = area.width / 2, cy = area.height / 2;
    cairo_save(cr);
    roundedRect(cr, cx - 30, cy - 30, 60, 60, 8);
    setColor(cr, Color::black(0.6));
    cairo_fill(cr);
    cairo_set_line_width(cr, 4);
    setColor(cr, Color::white());
    // Three quarters of a circle, drawn the same way every time, so pictures don't depend on when
    // they are taken.
    cairo_arc(cr, cx, cy, 14, 0, 1.5 * G_PI);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Everything is measured before anything is drawn, since the box is centred and its height depends
// on the wrapped text. The width is 270 but keeps 10 units free on each side: an area 280 wide
// gives 260.
void paintAlert(cairo_t* cr, const RecordedAlert& a, const ContentArea& area) {
    const double w = std::min(270.0, area.width - 20), pad = 14, buttonH = 40;
    Style title;
    title.size = 16;
    title.bold = true;
    title.align = PANGO_ALIGN_CENTER;
    title.wrapWidth = w - 2 * pad;
    Style message = title;
    message.size = 13;
    message.bold = false;
    double titleH = a.title.empty() ? 0 : textHeight(cr, a.title, title);
    double messageH = a.message.empty() ? 0 : textHeight(cr, a.message, message);
    // Two buttons sit side by side; one or three stack.
    bool sideBySide = a.buttons.size() == 2;
    double buttonsH = a.buttons.empty() ? 0 : sideBySide ? buttonH : buttonH * static_cast<double>(a.buttons.size());
    // With a title 20 high, a message 16 high and two buttons: 14 + 20 + 6 + 16 + 14 + 40 = 110.
    // Three stacked buttons make it 190. The gap of 6 counts only when both texts are present, and
    // the drawing below must advance by the same amounts.
    double h = pad + titleH + (titleH > 0 && messageH > 0 ? 6 : 0) + messageH + pad + buttonsH;
    double x = (area.width - w) / 2, y = (area.height - h) / 2;

    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, area.width, area.height);
    // Dims the whole content area first, so the box stands out from the widgets behind it.
    setColor(cr, Color::black(0.4));
    cairo_fill(cr);
    roundedRect(cr, x, y, w, h, 12);
    setColor(cr, Color::grey(248));
    cairo_fill(cr);

    double ty = y + pad;
    if (titleH > 0) ty += drawText(cr, a.title, title, x + pad, ty) + (messageH > 0 ? 6 : 0);
    if (messageH > 0) drawText(cr, a.message, message, x + pad, ty);

    double by = y + h - buttonsH;
    Style label = message;
    label.size = 15;
    label.color = Color::rgb255(20, 110, 245);
    // Labels stay unwrapped so that the measured width is that of the text itself, which the
    // centring below relies on.
    label.wrapWidth = 0;
    cairo_set_line_width(cr, 0.5);
    // In an area 320 wide the box runs from 25 to 295, so two buttons start at 25 and 160, each
    // 135 wide. Otherwise each button takes the full width, 40 below the one before.
    for (std::size_t i = 0; i < a.buttons.size(); ++i) {
        double bx = x, bw = w, top = by + buttonH * static_cast<double>(i);
        if (sideBySide) {
            bw = w / 2;
            bx = x + bw * static_cast<double>(i);
            top = by;
        }
        setColor(cr, Color::grey(190));
        cairo_move_to(cr, bx, top);
        cairo_line_to(cr, bx + bw, top);
        // The second of two buttons also gets the upright line that separates it from the first.
        if (sideBySide && i == 1) {
            cairo_move_to(cr, bx, top);
            cairo_line_to(cr, bx, top + buttonH);
        }
        cairo_stroke(cr);
        PangoLayout* layout = makeLayout(cr, a.buttons[i], label);
        double lw = layoutWidth(layout), lh = layoutHeight(layout);
        setColor(cr, label.color);
        cairo_move_to(cr, bx + (bw - lw) / 2, top + (buttonH - lh) / 2);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    }
    cairo_restore(cr);
}

}  // namespace

// The untyped pointer must be a cairo_t. The order of painting is the stacking order: web views,
// fields, the activity indicator, and the alert on top of them all. Save and restore hand the
// context back with its transformation unchanged.
void NativeOverlay::paintOverlay(void* cairo, const ContentArea& area) {
    auto* cr = static_cast<cairo_t*>(cairo);
    cairo_save(cr);
    cairo_translate(cr, area.offsetX(), area.offsetY());
    cairo_scale(cr, area.scale(), area.scale());
    for (auto* v : native_.webViews()) paintWebView(cr, *v);
    for (auto* f : native_.fields())
        if (f->isVisible()) paintField(cr, *f, native_.keyboardFocus() == f);
    if (native_.indicatorShown()) paintIndicator(cr, area);
    if (auto* a = native_.openAlert()) paintAlert(cr, *a, area);
    cairo_restore(cr);
}

}  // namespace tessel::headless
