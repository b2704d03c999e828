#pragma once
// A text field as a real GtkEntry over the drawing. Input phases follow the entry: began when it
// takes the keyboard focus, editing on each change (old and new text), submitted on Return,
// ended when it loses the focus. Setting the text from the app sends no input events.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "core/Runtime.h"
#include "native/NativeUI.h"
#include "Automation.h"
#include "platform/gtk/SimWindow.h"

namespace tessel::gtk {

class EntryField final : public TextField {
public:
    EntryField(Runtime& runtime, std::weak_ptr<WidgetLayer> layer, double x, double y, double w, double h);
    ~EntryField() override;
    EntryField(const EntryField&) = delete;
    EntryField& operator=(const EntryField&) = delete;

    const std::string& text() const override { return text_; }
    void setText(const std::string& t) override;
    void setPlaceholder(const std::string& p) override;
    void setSecure(bool on) override;
    void setKeyboardType(KeyboardType k) override;
    void setReturnKey(ReturnKey k) override { returnKey_ = k; }
    void setFont(const std::string& family, double size) override;
    void setTextColor(Color c) override;
    void setBackgroundVisible(bool on) override;
    void setAlign(int align) override;
    void setFrame(double x, double y, double w, double h) override;
    void setVisible(bool on) override;
    bool isVisible() const override;
    void setListener(TextInputListener fn) override { listener_ = std::move(fn); }
    void remove() override;

    // The automation's hands on the real entry.
    void focus();
    void typeText(const std::string& s);  // one character at a time at the cursor
    void submit();
    bool isRemoved() const { return entry_ == nullptr; }
    bool hasFocus() const { return focused_; }
    GtkWidget* widget() const { return entry_; }
    FieldInfo info() const;

private:
    static void onChanged(GtkEditable*, gpointer self);
    static void onActivate(GtkEntry*, gpointer self);
    static void onFocusChanged(GObject*, GParamSpec*, gpointer self);
    void emit(TextInputEvent e);
    void restyle();
    void place();

    Runtime& runtime_;
    std::weak_ptr<WidgetLayer> layer_;
    GtkWidget* entry_ = nullptr;
    GtkCssProvider* css_ = nullptr;
    std::string text_, placeholder_;
    double x_, y_, w_, h_;
    std::string font_ = "Ebrima";
    double fontSize_ = 14;
    Color color_ = Color::black();
    bool background_ = true;
    bool secure_ = false;
    bool visible_ = true;
    bool focused_ = false;
    ReturnKey returnKey_ = ReturnKey::Default;
    int quiet_ = 0;  // > 0 while the app itself changes the text
    TextInputListener listener_;
    Lifetime life_;
};

}  // namespace tessel::gtk
