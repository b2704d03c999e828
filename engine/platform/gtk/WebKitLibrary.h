#pragma once
// WebKitGTK, opened when the first web view is made rather than linked: loading the library
// costs more than the whole rest of the simulator's launch, and most screens have no web view.
// The functions are typed from WebKit's own header, so a mismatch fails to compile.
#include <webkit2/webkit2.h>

#include <string>

#include "core/SharedLibrary.h"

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
    bool open(const char* soname, std::string& error) {
        if (open_) return true;
        // As GModule did: symbols lazily bound, and visible to what WebKit loads itself.
        SharedLibrary lib(soname, RTLD_LAZY | RTLD_GLOBAL);
        if (!lib.isOpen()) {
            error = "WebKitGTK could not be loaded: " + lib.error();
            return false;
        }
        lib.bind("webkit_web_context_new_ephemeral", newEphemeralContext);
        lib.bind("webkit_web_view_new_with_context", newView);
        lib.bind("webkit_web_view_load_uri", loadUri);
        lib.bind("webkit_web_view_stop_loading", stopLoading);
        lib.bind("webkit_navigation_policy_decision_get_navigation_action", decisionAction);
        lib.bind("webkit_navigation_action_get_request", actionRequest);
        lib.bind("webkit_navigation_action_get_navigation_type", actionType);
        lib.bind("webkit_uri_request_get_uri", requestUri);
        lib.bind("webkit_policy_decision_use", use);
        lib.bind("webkit_policy_decision_ignore", ignore);
        if (!lib.allBound()) {
            error = "WebKitGTK lacks a function the simulator needs";
            lib.close();
            return false;
        }
        open_ = true;  // and never closed: WebKit's threads outlive any point where unloading is safe
        return true;
    }

private:
    bool open_ = false;
};

}  // namespace tessel::gtk
