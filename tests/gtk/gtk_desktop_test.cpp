// Desktop notifications of the simulator, against a stand-in notification server on a private
// session bus (ctest runs this suite under dbus-run-session; without a bus it is skipped).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GtkWorld.h"

namespace {

using namespace tessel;

// Puts a small notification service on the session bus and checks that a scheduled reminder
// reaches it at its time, while a cancelled one does not. The server registers an object described
// by this XML, takes the well-known name and records what Notify brings. Its callbacks are
// dispatched by the main loop, so nothing arrives unless the test pumps the world; for the same
// reason the recorded list needs no lock. The test must wait for the name before it schedules
// anything.
constexpr const char* kServerXml =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "</interface></node>";

// What a desktop's notification daemon does, reduced to remembering each summary and body.
class NotificationServer {
public:
    struct Shown {
        std::string summary, body;
    };
    NotificationServer() {
        GError* error = nullptr;
        // A connection of its own, separate from the shared one that g_bus_get hands out, so the
        // server is a bus client in its own right although it lives in the app's process.
        connection_ = g_dbus_connection_new_for_address_sync(
            g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        // Without a connection owned_ stays false, and the test's wait for the name runs out and
        // fails there.
        if (!connection_) {
            g_clear_error(&error);
            return;
        }
        info_ = g_dbus_node_info_new_for_xml(kServerXml, nullptr);
        static const GDBusInterfaceVTable vtable{&NotificationServer::call, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so whoever sees the name appear
        // finds an object that answers.
        g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications", info_->interfaces[0], &vtable,
                                          this, nullptr, nullptr);
        g_bus_own_name_on_connection(connection_, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                     +[](GDBusConnection*, const gchar*, gpointer self) {
                                         static_cast<NotificationServer*>(self)->owned_ = true;
                                     },
                                     nullptr, this, nullptr);
    }
    // Both pointers are still null when the constructor gave up early.
    ~NotificationServer() {
        if (connection_) g_object_unref(connection_);
        if (info_) g_dbus_node_info_unref(info_);
    }
    bool owned() const { return owned_; }
    const std::vector<Shown>& shown() const { return shown_; }

private:
    static void call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* params,
                     GDBusMethodInvocation* invocation, gpointer self) {
        // The callback is a plain function for GLib, so the server comes back through the user
        // data given at registration.
        auto* server = static_cast<NotificationServer*>(self);
        const std::string name = method;
        if (name == "Notify") {
            const gchar *summary = nullptr, *body = nullptr;
            // Children count from 0, so 3 and 4 are the fourth and fifth arguments in the XML,
            // summary and body. With "&s" the strings still belong to params; push_back copies
            // them before the call is over.
            g_variant_get_child(params, 3, "&s", &summary);
            g_variant_get_child(params, 4, "&s", &body);
            server->shown_.push_back({summary, body});
            // The size after adding serves as the id, so the first notification gets 1 and no id
            // is 0.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", static_cast<guint32>(server->shown_.size())));
        } else if (name == "GetCapabilities") {
            const gchar* caps[] = {"body", "actions", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "tests", "1", "1.2"));
        } else {
            // CloseNotification lands here. It has no out argument, so an empty reply is enough,
            // and the caller does not wait for a timeout.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    GDBusConnection* connection_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    bool owned_ = false;
    std::vector<Shown> shown_;
};

TEST(GtkDesktop, AReminderFiresAsADesktopNotificationAtItsTime) {
    const char* bus = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) GTEST_SKIP() << "no session bus (ctest runs this under dbus-run-session)";
    // Declared before the world, so it is destroyed after the app that sends to it.
    NotificationServer server;
    gtktest::GtkWorld world;
    ASSERT_TRUE(world.waitFor([&] { return server.owned(); }, 5000)) << "the stand-in server took no name";

    PushService& push = world.engine().platform().push();
    std::vector<NotificationEvent> got;
    push.onNotification.connect([&](const NotificationEvent& e) { got.push_back(e); });
    // The times are spread so that each check falls between them: 100 ms of pumping ends before
    // the first at 300 ms, and the cancel comes after the first but ahead of the second at 600 ms.
    push.scheduleLocal({.delaySeconds = 0.3, .alert = "Help your country to rank up in Wickora World Cup."});
    push.scheduleLocal({.delaySeconds = 0.6, .alert = "cancelled before its time"});
    world.platform().pump(100);
    EXPECT_TRUE(server.shown().empty()) << "nothing shows before its time";

    ASSERT_TRUE(world.waitFor([&] { return !server.shown().empty(); }, 5000));
    push.cancelAllLocal();
    // Pumps well past the 600 ms mark, so a reminder that survived the cancel would show up as a
    // second entry.
    world.platform().pump(800);
    ASSERT_EQ(server.shown().size(), 1u);
    EXPECT_EQ(server.shown()[0].summary, "Wickora");
    EXPECT_EQ(server.shown()[0].body, "Help your country to rank up in Wickora World Cup.");
    // The app hears the same reminder through its own signal, once, besides the desktop showing
    // it.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, NotificationEvent::Type::Local);
}

}  // namespace
