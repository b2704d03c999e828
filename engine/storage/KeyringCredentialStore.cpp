// Protected storage in the desktop keyring (Secret Service through libsecret). Secrets are found
// by two attributes, the service (one per app data directory) and the credential's name.
// libsecret is opened only once a Secret Service is found running, so a desktop without one
// (and every launch's start-up) never pays for loading it.
#include <libsecret/secret.h>

#include <cctype>
#include <chrono>
#include <cstdlib>

#include "core/SharedLibrary.h"
#include "storage/KeyValueStore.h"

namespace tessel {
namespace {

constexpr const char* kSecretsBusName = "org.freedesktop.secrets";
constexpr int kProbeTimeoutMs = 1500;

struct ConnectResult {
    GDBusConnection* connection = nullptr;
    bool done = false;
};

// Opens a private connection to the session bus, giving up after the timeout so a bus that
// accepts but never answers cannot hang start-up.
GDBusConnection* connectWithTimeout(const char* address) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    ConnectResult result;
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable,
        [](GObject*, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<ConnectResult*>(data);
            r->connection = g_dbus_connection_new_for_address_finish(res, nullptr);
            r->done = true;
        },
        &result);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeTimeoutMs);
    while (!result.done) {
        if (std::chrono::steady_clock::now() >= deadline) g_cancellable_cancel(cancellable);
        if (!g_main_context_iteration(context, FALSE)) g_usleep(2000);
    }
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return result.connection;
}

bool secretServiceRuns() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) return false;
    GDBusConnection* bus = connectWithTimeout(address);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kSecretsBusName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kProbeTimeoutMs, nullptr, nullptr);
    bool owned = false;
    if (reply) {
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        owned = has;
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return owned;
}

struct SecretLibrary {
    decltype(&secret_password_lookup_sync) lookup = nullptr;
    decltype(&secret_password_store_sync) store = nullptr;
    decltype(&secret_password_clear_sync) clear = nullptr;
    decltype(&secret_password_free) free = nullptr;

    // Kept loaded for the process's life: GLib types it registers cannot be unloaded.
    bool open() {
        SharedLibrary lib("libsecret-1.so.0");
        lib.bind("secret_password_lookup_sync", lookup);
        lib.bind("secret_password_store_sync", store);
        lib.bind("secret_password_clear_sync", clear);
        lib.bind("secret_password_free", free);
        return lib.allBound();
    }
};

class KeyringCredentialStore final : public CredentialStore {
public:
    KeyringCredentialStore(SecretLibrary secret, std::string appName, std::string service)
        : secret_(secret), appName_(std::move(appName)), service_(lowerCase(appName_) + ":" + service) {
        schemaName_ = "org." + lowerCase(appName_) + ".tessel.Credential";
        schema_.name = schemaName_.c_str();
        schema_.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        schema_.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_.attributes[1] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
        schema_.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    }

    std::optional<std::string> get(const std::string& name) const override {
        GError* error = nullptr;
        gchar* secret = secret_.lookup(&schema_, nullptr, &error, "service", service_.c_str(), "name",
                                                    name.c_str(), nullptr);
        if (error) g_error_free(error);
        if (!secret) return std::nullopt;
        std::string value(secret);
        secret_.free(secret);  // wipes the copy libsecret held
        return value;
    }

    bool set(const std::string& name, const std::string& secret) override {
        GError* error = nullptr;
        std::string label = appName_ + " credential " + name + " (" + service_ + ")";
        gboolean ok = secret_.store(&schema_, SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                 nullptr, &error, "service", service_.c_str(), "name", name.c_str(),
                                                 nullptr);
        if (error) g_error_free(error);
        return ok;
    }

    bool remove(const std::string& name) override {
        GError* error = nullptr;
        secret_.clear(&schema_, nullptr, &error, "service", service_.c_str(), "name", name.c_str(),
                                   nullptr);
        bool ok = error == nullptr;
        if (error) g_error_free(error);
        return ok;  // removing what is not there is fine
    }

private:
    static std::string lowerCase(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    SecretLibrary secret_;
    std::string appName_;
    std::string service_;  // the app's and the instance's name: entries of other apps stay apart
    std::string schemaName_;
    SecretSchema schema_{};
};

}  // namespace

std::unique_ptr<CredentialStore> makeKeyringCredentialStore(std::string appName, std::string service) {
    SecretLibrary secret;
    if (!secretServiceRuns() || !secret.open()) return nullptr;
    return std::make_unique<KeyringCredentialStore>(secret, std::move(appName), std::move(service));
}

}  // namespace tessel
