/*
 * Wraps a live GtkEntry and turns its signals into text input events for the app's listener.
 * Setters store their value and push it to the entry; font, colour and background go through one
 * CSS provider that restyle() rewrites whole. The signal handlers keep text_ and focused_ in step
 * with the entry and pass events to emit(), which defers them, so the listener does not run inside
 * a GTK signal. remove() ends the field's use: entry_ turns null, and the methods that touch the
 * widget check for that first.
 */
#include "platform/gtk/EntryField.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace tessel::gtk {

namespace {
// Colour parts are scaled from 0..1 to 0..255 and rounded, so 0.5 becomes 128; alpha stays a
// fraction, as CSS rgba() wants it.
std::string cssColor(Color c) {
    std::ostringstream s;
    s << "rgba(" << std::lround(c.r * 255) << "," << std::lround(c.g * 255) << "," << std::lround(c.b * 255)
      << "," << c.a << ")";
    return s.str();
}

// Font family names go into CSS quoted; quotes and backslashes are dropped so a name cannot
// break out of the string.
std::string cssString(const std::string& s) {
    // Newlines are dropped too, since a raw one would end a CSS string early.
    std::string out;
    for (char ch : s)
        if (ch != '"' && ch != '\\' && ch != '\n') out += ch;
    return "\"" + out + "\"";
}

// Counts characters in the first bytes of s, not bytes: "é1" with 3 bytes gives 2.
int utf8Length(const std::string& s, std::size_t bytes) {
    return static_cast<int>(g_utf8_strlen(s.data(), static_cast<gssize>(bytes)));
}

// Steps a byte offset back onto the start of a UTF-8 character.
std::size_t charStart(const std::string& s, std::size_t i) {
    while (i > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    // An offset at the very end is returned unchanged. In "é" (two bytes) offset 1 goes back to 0.
    return i;
}
}  // namespace

EntryField::EntryField(Runtime& runtime, std::weak_ptr<WidgetLayer> layer, double x, double y, double w,
                       double h)
    : runtime_(runtime), layer_(std::move(layer)), x_(x), y_(y), w_(w), h_(h) {
    entry_ = gtk_entry_new();
    // Takes over the floating reference, so the entry outlives its removal from any container
    // until remove() gives this reference back.
    g_object_ref_sink(entry_);
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 1);  // the frame decides the width
    gtk_entry_set_has_frame(GTK_ENTRY(entry_), TRUE);
    css_ = gtk_css_provider_new();
    // The provider is attached to this entry's own style context, so its "entry" rules leave other
    // fields alone.
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    restyle();
    g_signal_connect(entry_, "changed", G_CALLBACK(onChanged), this);
    g_signal_connect(entry_, "activate", G_CALLBACK(onActivate), this);
    // is-focus follows the window's focus widget even when the window itself is not active
    // (no window manager under Xvfb), unlike focus-in/out events.
    g_signal_connect(entry_, "notify::is-focus", G_CALLBACK(onFocusChanged), this);
    place();
    gtk_widget_show(entry_);
}

EntryField::~EntryField() { remove(); }

// May be called more than once, and the destructor calls it again: a null entry_ means the work is
// done.
void EntryField::remove() {
    if (!entry_) return;
    // Disconnected before the destroy, or losing focus while being torn down would call back into
    // this object.
    g_signal_handlers_disconnect_by_data(entry_, this);
    // The widget is destroyed here only while its layer lives; the reference taken in the
    // constructor is dropped in either case.
    if (!layer_.expired()) gtk_widget_destroy(entry_);
    g_object_unref(entry_);
    g_object_unref(css_);
    entry_ = nullptr;
    css_ = nullptr;
    focused_ = false;
    life_.reset();  // input events still queued for a removed field are dropped
    listener_ = nullptr;
}

// Does nothing once the layer is gone; the frame stays in the members, so info() still reports it.
void EntryField::place() {
    auto layer = layer_.lock();
    if (!layer || !entry_) return;
    layer->place(entry_, x_, y_, w_, h_);
}

// Rebuilds the whole sheet from the members, since loading replaces what the provider held before.
// The font size follows the layer's scale, so 14 at scale 2 gives 28px, and never falls below 1px.
void EntryField::restyle() {
    if (!css_) return;
    auto layer = layer_.lock();
    const double scale = layer ? layer->area().scale() : 1;
    std::ostringstream s;
    s << "entry { font-family: " << cssString(font_) << "; font-size: " << std::max(1.0, fontSize_ * scale)
      << "px; color: " << cssColor(color_) << "; min-height: 0; padding-top: 0; padding-bottom: 0; }";
    if (!background_)
        s << "entry { background: none; border: none; box-shadow: none; outline: none; }";
    gtk_css_provider_load_from_data(css_, s.str().c_str(), -1, nullptr);
}

void EntryField::setText(const std::string& t) {
    if (!entry_) return;
    // GTK emits "changed" from inside the call, so onChanged sees quiet_ above zero, updates text_
    // and sends no event. The counter has to be back down before the user types.
    ++quiet_;
    gtk_entry_set_text(GTK_ENTRY(entry_), t.c_str());
    gtk_editable_set_position(GTK_EDITABLE(entry_), -1);  // typing goes on after the text, as on a phone
    --quiet_;
    // Read back from the entry, so text_ matches what it really holds even if no "changed" signal
    // came.
    text_ = gtk_entry_get_text(GTK_ENTRY(entry_));
}

void EntryField::setPlaceholder(const std::string& p) {
    placeholder_ = p;
    if (entry_) gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), p.c_str());
}

void EntryField::setSecure(bool on) {
    secure_ = on;
    if (entry_) gtk_entry_set_visibility(GTK_ENTRY(entry_), !on);
}

// Only a hint for input methods and on-screen keyboards; it does not filter what is typed.
void EntryField::setKeyboardType(KeyboardType k) {
    if (!entry_) return;
    GtkInputPurpose p = GTK_INPUT_PURPOSE_FREE_FORM;
    switch (k) {
    case KeyboardType::Default: p = GTK_INPUT_PURPOSE_FREE_FORM; break;
    case KeyboardType::Email: p = GTK_INPUT_PURPOSE_EMAIL; break;
    case KeyboardType::Number: p = GTK_INPUT_PURPOSE_DIGITS; break;
    case KeyboardType::Phone: p = GTK_INPUT_PURPOSE_PHONE; break;
    case KeyboardType::Url: p = GTK_INPUT_PURPOSE_URL; break;
    // Decimal needs the purpose that allows a sign and a decimal point, which DIGITS does not.
    case KeyboardType::Decimal: p = GTK_INPUT_PURPOSE_NUMBER; break;
    }
    gtk_entry_set_input_purpose(GTK_ENTRY(entry_), p);
}

void EntryField::setFont(const std::string& family, double size) {
    font_ = family;
    fontSize_ = size;
    restyle();
}

void EntryField::setTextColor(Color c) {
    color_ = c;
    restyle();
}

void EntryField::setBackgroundVisible(bool on) {
    background_ = on;
    restyle();
}

void EntryField::setAlign(int align) {
    // Only the sign of align counts: -1 gives 0.0, 0 gives 0.5 and 1 gives 1.0.
    if (entry_) gtk_entry_set_alignment(GTK_ENTRY(entry_), align < 0 ? 0.0f : align == 0 ? 0.5f : 1.0f);
}

void EntryField::setFrame(double x, double y, double w, double h) {
    x_ = x;
    y_ = y;
    w_ = w;
    h_ = h;
    place();
}

void EntryField::setVisible(bool on) {
    visible_ = on;
    if (entry_) gtk_widget_set_visible(entry_, on);
}

bool EntryField::isVisible() const { return entry_ && visible_; }

void EntryField::focus() {
    if (entry_) gtk_widget_grab_focus(entry_);
}

// The entry's own insertion signal is used, so onChanged runs as for real typing and reports each
// character.
void EntryField::typeText(const std::string& s) {
    if (!entry_) return;
    focus();
    // Each character goes in at the cursor as a key press would put it.
    for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
        // One whole UTF-8 character, copied because the signal takes a null-terminated string.
        const std::string ch(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
        g_signal_emit_by_name(entry_, "insert-at-cursor", ch.c_str());
    }
}

void EntryField::submit() {
    if (entry_) g_signal_emit_by_name(entry_, "activate");
}

// Still answers after remove(): text and frame keep their last values and visible becomes false.
FieldInfo EntryField::info() const {
    FieldInfo f;
    f.id = id;
    f.text = text_;
    f.placeholder = placeholder_;
    f.secure = secure_;
    f.visible = isVisible();
    f.x = x_;
    f.y = y_;
    f.w = w_;
    f.h = h_;
    return f;
}

// The event carries its own copy of the text, so a listener sees the text of that moment even if
// the field has changed since. Binding to life_ lets remove() drop what is still queued.
void EntryField::emit(TextInputEvent e) {
    runtime_.defer(
        [this, e = std::move(e)] {
            if (listener_) {
                auto fn = listener_;  // the listener may replace itself or remove the field
                runtime_.runGuarded("text input", [&] { fn(e); });
            }
        },
        &life_);
}

void EntryField::onChanged(GtkEditable*, gpointer data) {
    auto* self = static_cast<EntryField*>(data);
    std::string now = gtk_entry_get_text(GTK_ENTRY(self->entry_));
    // text_ still holds the previous content here; it must be taken before the new text overwrites
    // it.
    std::string old = std::move(self->text_);
    self->text_ = now;
    if (self->quiet_ > 0) return;
    // What changed: the common head and tail stay, the middle is the new characters.
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head]) ++head;
    // Two characters can share their first byte: going from "è" to "é" matches one byte, and head
    // steps back to 0 so that the whole "é" counts as new.
    head = charStart(now, head);
    std::size_t tail = 0;
    // The tail may not reach into the head, or repeated letters would count twice: "aaa" to "aaaa"
    // has head 3, tail 0 and the new character "a" at position 3.
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    TextInputEvent e;
    e.phase = TextInputEvent::Phase::Editing;
    e.text = now;
    e.oldText = old;
    const std::size_t newEnd = now.size() - tail;
    // "abc" to "abXc" has head 2 and tail 1, so "X" is new. A deletion such as "abc" to "ac" gives
    // an empty string at position 1.
    e.newCharacters = now.substr(head, newEnd > head ? newEnd - head : 0);
    e.startPosition = utf8Length(now, head);
    self->emit(std::move(e));
}

void EntryField::onActivate(GtkEntry*, gpointer data) {
    auto* self = static_cast<EntryField*>(data);
    TextInputEvent e;
    e.phase = TextInputEvent::Phase::Submitted;
    e.text = self->text_;
    self->emit(std::move(e));
}

void EntryField::onFocusChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<EntryField*>(data);
    const bool now = gtk_widget_is_focus(self->entry_);
    // Repeated notifications are dropped, so began and ended strictly alternate.
    if (now == self->focused_) return;
    self->focused_ = now;
    TextInputEvent e;
    e.phase = now ? TextInputEvent::Phase::Began : TextInputEvent::Phase::Ended;
    e.text = self->text_;
    self->emit(std::move(e));
}

}  // namespace tessel::gtk
