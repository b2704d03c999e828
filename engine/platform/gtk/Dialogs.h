#pragma once
// Modal dialogs over the simulator's window: the app's alerts and the simulator's own dialogs
// (rate pop-up, Facebook test person, store purchase, share). Each closes with a 1-based button index,
// or 0 when closed without a button; the answer is delivered later on the event loop.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Runtime.h"
#include "Automation.h"

namespace tessel::gtk {

using DialogId = std::uint64_t;

class DialogHost {
public:
    using OnClose = std::function<void(int index)>;

    DialogHost(Runtime& runtime, GtkWindow* parent) : runtime_(runtime), parent_(parent) {}
    ~DialogHost();
    DialogHost(const DialogHost&) = delete;
    DialogHost& operator=(const DialogHost&) = delete;

    // `owner`, when given, hears nothing once it has ended. With a picture file, the picture is
    // shown above the buttons, at most 280 pixels square.
    DialogId open(const std::string& title, const std::string& message,
                  const std::vector<std::string>& buttons, OnClose onClose, const Lifetime* owner = nullptr,
                  const std::string& picture = {});
    // Closes without a button (its owner hears 0); false when it is not open.
    bool cancel(DialogId id);
    bool isOpen(DialogId id) const;

    // The newest open dialog, as the user sees it on top.
    std::optional<AlertInfo> top() const;
    // Clicks the top dialog's button with this label; false when it has none.
    bool press(const std::string& label);
    bool cancelTop();

private:
    struct Open {
        DialogHost* host;
        DialogId id;
        GtkWidget* dialog;
        std::vector<GtkWidget*> buttons;
        AlertInfo info;
        OnClose onClose;
        OwnerRef owner;
    };
    static void onResponse(GtkDialog*, gint response, gpointer open);
    void finish(Open* open, int index);

    Runtime& runtime_;
    GtkWindow* parent_;
    std::vector<std::unique_ptr<Open>> open_;
    DialogId lastId_ = 0;
    Lifetime life_;
};

}  // namespace tessel::gtk
