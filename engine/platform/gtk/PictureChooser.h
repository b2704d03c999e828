#pragma once
// The simulator's photo library: a file chooser over the window, offering PNG and JPEG files.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace tessel::gtk {

// Opens the chooser modal over parent; done hears the chosen file, or nothing when cancelled.
// The answer comes from the GTK main loop, after this call has returned.
void openPictureChooser(GtkWindow* parent, std::function<void(std::optional<std::string> file)> done);

}  // namespace tessel::gtk
