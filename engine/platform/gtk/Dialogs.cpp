/*
 * Opens GTK message dialogs and reports how each was closed. Every open dialog has an Open record
 * in open_, newest last, and its address is the data of the response signal. Buttons, the window's
 * close button and the calls that press or cancel all end in finish(), which removes the record,
 * destroys the widget and defers the answer.
 */
#include "platform/gtk/Dialogs.h"

#include <algorithm>

namespace tessel::gtk {

DialogHost::~DialogHost() {
    // Closing with the window: nobody is left to hear the answer.
    for (auto& o : open_) {
        // Disconnected first, so that destroying the widget cannot call onResponse with this
        // record.
        g_signal_handlers_disconnect_by_data(o->dialog, o.get());
        gtk_widget_destroy(o->dialog);
    }
}

DialogId DialogHost::open(const std::string& title, const std::string& message,
                          const std::vector<std::string>& buttons, OnClose onClose, const Lifetime* owner,
                          const std::string& picture) {
    auto o = std::make_unique<Open>();
    o->host = this;
    o->id = ++lastId_;
    o->info = AlertInfo{title, message, buttons};
    o->onClose = std::move(onClose);
    o->owner = OwnerRef(owner);
    // Texts go in as plain text (no markup, no format directives from the app's strings).
    o->dialog = gtk_message_dialog_new(parent_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                       GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", title.c_str());
    if (!message.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(o->dialog), "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(o->dialog), title.c_str());
    if (!picture.empty()) {
        GError* err = nullptr;
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_scale(picture.c_str(), 280, 280, TRUE, &err)) {
            GtkWidget* image = gtk_image_new_from_pixbuf(pixbuf);
            // The image keeps its own reference. Scaling preserves the proportions: a 560 by 280
            // picture becomes 280 by 140.
            g_object_unref(pixbuf);
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(o->dialog));
            gtk_box_pack_start(GTK_BOX(area), image, FALSE, FALSE, 0);
            gtk_widget_show(image);
        }
        if (err) g_error_free(err);  // no picture: the dialog shows its texts alone
    }
    gtk_window_set_position(GTK_WINDOW(o->dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // A plain label: an underscore in the app's text is shown, not taken as a mnemonic.
        GtkWidget* b = gtk_button_new_with_label(buttons[i].c_str());
        gtk_widget_set_can_default(b, TRUE);
        // Response ids start at 1 because GTK's own are negative. The second button answers 2,
        // while closing the window gives a negative id that onResponse turns into 0.
        gtk_dialog_add_action_widget(GTK_DIALOG(o->dialog), b, static_cast<gint>(i + 1));
        gtk_widget_show(b);
        o->buttons.push_back(b);
    }
    g_signal_connect(o->dialog, "response", G_CALLBACK(onResponse), o.get());
    gtk_widget_show(o->dialog);
    // Read before the move, which leaves o null. The record itself stays at its address, so the
    // signal data remains valid as open_ grows.
    const DialogId id = o->id;
    open_.push_back(std::move(o));
    return id;
}

void DialogHost::onResponse(GtkDialog*, gint response, gpointer data) {
    auto* o = static_cast<Open*>(data);
    o->host->finish(o, response > 0 ? response : 0);
}

void DialogHost::finish(Open* o, int index) {
    auto it = std::find_if(open_.begin(), open_.end(), [o](const auto& p) { return p.get() == o; });
    if (it == open_.end()) return;
    // Taken out of open_ before the widget is destroyed, so a second finish() for the same record
    // finds nothing and the answer is given once.
    std::unique_ptr<Open> done = std::move(*it);
    open_.erase(it);
    g_signal_handlers_disconnect_by_data(done->dialog, done.get());
    gtk_widget_destroy(done->dialog);
    if (done->onClose) {
        runtime_.defer(
            [fn = std::move(done->onClose), owner = done->owner, index] {
                // Checked when the deferred call runs, since the owner may end after the dialog
                // closes.
                if (owner.alive()) fn(index);
            },
            &life_);
    }
}

bool DialogHost::cancel(DialogId id) {
    for (auto& o : open_) {
        if (o->id == id) {
            // finish() erases from the vector being looped over, so the loop must not go on after
            // it.
            finish(o.get(), 0);
            return true;
        }
    }
    return false;
}

bool DialogHost::isOpen(DialogId id) const {
    return std::any_of(open_.begin(), open_.end(), [id](const auto& o) { return o->id == id; });
}

std::optional<AlertInfo> DialogHost::top() const {
    if (open_.empty()) return std::nullopt;
    // A copy, so it stays valid after the dialog closes.
    return open_.back()->info;
}

bool DialogHost::press(const std::string& label) {
    if (open_.empty()) return false;
    Open& o = *open_.back();
    for (std::size_t i = 0; i < o.info.buttons.size(); ++i) {
        if (o.info.buttons[i] == label) {
            // The response runs inside this call and destroys the record, so o must not be used
            // afterwards. With equal labels the first button is clicked.
            gtk_button_clicked(GTK_BUTTON(o.buttons[i]));  // the real button: its response follows
            return true;
        }
    }
    return false;
}

bool DialogHost::cancelTop() {
    if (open_.empty()) return false;
    // As the window's close button does.
    gtk_dialog_response(GTK_DIALOG(open_.back()->dialog), GTK_RESPONSE_DELETE_EVENT);
    return true;
}

}  // namespace tessel::gtk
