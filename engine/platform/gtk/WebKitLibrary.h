#pragma once
// WebKitGTK, opened when the first web view is made rather than linked: loading the library
// costs more than the whole rest of the simulator's launch, and most screens have no web view.
// The functions are typed from WebKit's own header, so a mismatch fails to compile.
#include <gmodule.h>
#include <webkit2/webkit2.h>

#include <string>

namespace tessel::gtk {

struct WebKitLibrary {
    decltype(&webkit_web_context_new_ephemeral) newEphemeralContext = nullptr;
    decltype(&webkit_web_view_new_with_context) newView = nullptr;
    decltype(&webkit_web_view_load_uri) loadUri = nullptr;
    decltype(&webkit_web_view_stop_loading) stopLoading = nullptr;
    decltype(&webkit_navigation_policy_decision_get_navigation_action) decisionAction = nullptr;
    decltype(&webkit_navigation_action_get_request) actionRequest = nullptr;
    decltype(&webkit_navigation_action_get_navigation_type) actionType = nullptr;
    decltype(&webkit_uri_request_get_uri) requestUri = nullptr;
    decltype(&webkit_policy_decision_use) use = nullptr;
    decltype(&webkit_policy_decision_ignore) ignore = nullptr;

    // Opens the library once; false with the reason in `error` when it is missing.
    bool open(std::string& error) {
        if (module_) return true;
        GModule* m = g_module_open("libwebkit2gtk-4.1.so.0", G_MODULE_BIND_LAZY);
        if (!m) {
            error = std::string("WebKitGTK could not be loaded: ") + g_module_error();
            return false;
        }
        bool ok = true;
        auto get = [&](const char* name, auto& fn) {
            gpointer p = nullptr;
            ok = ok && g_module_symbol(m, name, &p) && p;
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        };
        get("webkit_web_context_new_ephemeral", newEphemeralContext);
        get("webkit_web_view_new_with_context", newView);
        get("webkit_web_view_load_uri", loadUri);
        get("webkit_web_view_stop_loading", stopLoading);
        get("webkit_navigation_policy_decision_get_navigation_action", decisionAction);
        get("webkit_navigation_action_get_request", actionRequest);
        get("webkit_navigation_action_get_navigation_type", actionType);
        get("webkit_uri_request_get_uri", requestUri);
        get("webkit_policy_decision_use", use);
        get("webkit_policy_decision_ignore", ignore);
        if (!ok) {
            error = "WebKitGTK lacks a function the simulator needs";
            g_module_close(m);
            return false;
        }
        g_module_make_resident(m);  // WebKit's threads outlive any point where unloading is safe
        module_ = m;
        return true;
    }

private:
    GModule* module_ = nullptr;
};

}  // namespace tessel::gtk
