/*
 * Shows desktop notifications through a GApplication and reports clicks on them. The constructor
 * registers the application and one action; show() attaches the caller's key to that action, and a
 * click activates it and passes the key to onClick. If any step of the setup fails, the object
 * stays usable but show() returns false.
 */
#include "platform/gtk/DesktopNotifier.h"

#include <gio/gio.h>

#include <cctype>
#include <string>

namespace tessel::gtk {

namespace {

constexpr const char* kAction = "open-push";

// "Wickora" -> "org.tessel.sim.Wickora": letters and digits only, as application ids want.
std::string applicationId(const std::string& appName) {
    std::string id = "org.tessel.sim.";
    for (char c : appName)
        if (std::isalnum(static_cast<unsigned char>(c))) id += c;
    // A name without letters or digits would leave the id ending in a dot, which is not valid;
    // "!!!" gives "org.tessel.sim.App".
    if (id.back() == '.') id += "App";
    return id;
}

}  // namespace

struct DesktopNotifier::Impl {
    // Stays null when the constructor returns early; registered is then false too.
    GApplication* app = nullptr;
    bool registered = false;
};

DesktopNotifier::DesktopNotifier(const std::string& appName) : impl_(std::make_unique<Impl>()) {
    const std::string id = applicationId(appName);
    // No session bus named: GLib would try to start one of its own.
    const char* bus = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus || !g_application_id_is_valid(id.c_str())) return;
    // Several simulators (two players) run at once: none of them is the one instance.
    impl_->app = g_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
    GSimpleAction* action = g_simple_action_new(kAction, G_VARIANT_TYPE_STRING);
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* key, gpointer self) {
                         auto* n = static_cast<DesktopNotifier*>(self);
                         // onClick is looked up at the click, so it can be set after construction.
                         if (n->onClick && key) n->onClick(g_variant_get_string(key, nullptr));
                     }),
                     this);
    g_action_map_add_action(G_ACTION_MAP(impl_->app), G_ACTION(action));
    // The application's action map holds its own reference.
    g_object_unref(action);
    GError* error = nullptr;
    impl_->registered = g_application_register(impl_->app, nullptr, &error);
    if (error) g_error_free(error);
}

DesktopNotifier::~DesktopNotifier() {
    if (impl_->app) g_object_unref(impl_->app);
}

bool DesktopNotifier::available() const {
    // registered is tested first, so a null app is never asked for its connection.
    return impl_->registered && g_application_get_dbus_connection(impl_->app) != nullptr;
}

bool DesktopNotifier::show(const std::string& title, const std::string& body, const std::string& key) {
    if (!available()) return false;
    GNotification* n = g_notification_new(title.c_str());
    g_notification_set_body(n, body.c_str());
    g_notification_set_default_action_and_target_value(n, (std::string("app.") + kAction).c_str(),
                                                       g_variant_new_string(key.c_str()));
    // The key is also the notification's id, so showing the same key again replaces the earlier
    // notification.
    g_application_send_notification(impl_->app, key.c_str(), n);
    g_object_unref(n);
    return true;
}

}  // namespace tessel::gtk
