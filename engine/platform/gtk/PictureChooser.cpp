/*
 * Shows a file dialog and turns its single response into one call of done. The callback travels
 * through GTK's untyped data pointer in a heap-allocated Pending, which the response handler takes
 * back and frees.
 */
#include "platform/gtk/PictureChooser.h"

#include <memory>

namespace tessel::gtk {

namespace {

struct Pending {
    std::function<void(std::optional<std::string>)> done;
};

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    std::optional<std::string> file;
    if (response == GTK_RESPONSE_ACCEPT) {
        // A chosen file without a local path gives null here, so done hears nothing, just as on
        // cancel or closing.
        if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            file = name;
            g_free(name);
        }
    }
    // The dialog goes first, so done runs with no modal chooser left over the window.
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (pending->done) pending->done(file);
}

}  // namespace

void openPictureChooser(GtkWindow* parent, std::function<void(std::optional<std::string> file)> done) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Choose a picture", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileFilter* pictures = gtk_file_filter_new();
    gtk_file_filter_set_name(pictures, "Pictures (PNG, JPEG)");
    for (const char* mime : {"image/png", "image/jpeg"}) gtk_file_filter_add_mime_type(pictures, mime);
    // GTK matches patterns by case, and either a pattern or a MIME type is enough.
    for (const char* pattern : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG"})
        gtk_file_filter_add_pattern(pictures, pattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), pictures);  // takes the filter
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), new Pending{std::move(done)});
    gtk_widget_show(dialog);
}

}  // namespace tessel::gtk
