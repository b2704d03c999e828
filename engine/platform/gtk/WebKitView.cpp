/*
 * Runs one WebKitWebView through the functions loaded at run time. Each navigation decision WebKit
 * raises is kept in pending_ with a reference, and a deferred call asks the listener and passes
 * the verdict to answer(), which uses or ignores the decision and drops the reference. remove()
 * settles whatever is still waiting and ends life_, so queued calls do not reach a view that is
 * gone. The functions must be loaded before a view is constructed.
 */
#include "platform/gtk/WebKitView.h"

#include <algorithm>

namespace tessel::gtk {

namespace {
// WebKit's cast macros would call into the library at link time; these are plain casts.
WebKitWebView* asView(GtkWidget* w) { return reinterpret_cast<WebKitWebView*>(w); }
WebKitNavigationPolicyDecision* asNavigation(WebKitPolicyDecision* d) {
    return reinterpret_cast<WebKitNavigationPolicyDecision*>(d);
}

UrlRequestEvent::Type typeOf(WebKitNavigationType t) {
    switch (t) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return UrlRequestEvent::Type::Link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return UrlRequestEvent::Type::Form;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return UrlRequestEvent::Type::History;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return UrlRequestEvent::Type::Reload;
    default: return UrlRequestEvent::Type::Other;
    }
}
}  // namespace

WebKitView::WebKitView(Runtime& runtime, std::weak_ptr<WidgetLayer> layer, const WebKitLibrary& webkit,
                       WebKitWebContext* context, double x, double y, double w, double h)
    : runtime_(runtime), layer_(std::move(layer)), wk_(webkit), x_(x), y_(y), w_(w), h_(h) {
    view_ = wk_.newView(context);
    // A new widget starts with a floating reference. Sinking it makes the reference ours, so view_
    // stays valid until remove() even if its container lets go of it first.
    g_object_ref_sink(view_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecide), this);
    if (auto l = layer_.lock()) l->place(view_, x_, y_, w_, h_);
    gtk_widget_show(view_);
}

WebKitView::~WebKitView() { remove(); }

// A null view_ marks the view as removed, which lets the destructor call this again after an
// explicit removal.
void WebKitView::remove() {
    if (!view_) return;
    for (WebKitPolicyDecision* d : pending_) {
        wk_.ignore(d);
        g_object_unref(d);
    }
    pending_.clear();
    // Disconnected before loading is stopped, so nothing WebKit does from here on calls back into
    // this object.
    g_signal_handlers_disconnect_by_data(view_, this);
    wk_.stopLoading(asView(view_));
    if (!layer_.expired()) gtk_widget_destroy(view_);
    g_object_unref(view_);
    view_ = nullptr;
    // Also expires the token a running listener call holds, which is how onDecide learns that the
    // view went away under it.
    life_.reset();
    listener_ = nullptr;
}

void WebKitView::load(const std::string& url) {
    if (!view_) return;
    wk_.loadUri(asView(view_), url.c_str());  // decide-policy asks first
}

std::string WebKitView::currentUrl() const { return current_; }

WebViewInfo WebKitView::info() const {
    WebViewInfo v;
    v.url = current_;
    v.requested = requested_;
    v.x = x_;
    v.y = y_;
    v.w = w_;
    v.h = h_;
    return v;
}

gboolean WebKitView::onDecide(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type,
                              gpointer data) {
    auto* self = static_cast<WebKitView*>(data);
    // Only the navigation and new-window decisions are navigation policy decisions, so a response
    // has to leave before the cast below.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's own handling
    const WebKitLibrary& wk = self->wk_;
    auto* action = wk.decisionAction(asNavigation(d));
    const char* uri = wk.requestUri(wk.actionRequest(action));
    UrlRequestEvent e;
    e.url = uri ? uri : "";
    e.type = typeOf(wk.actionType(action));
    self->requested_.push_back(e.url);

    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // A page asking for a new window: the phone's web view loads it in place, asked as usual.
        wk.ignore(d);
        self->runtime_.defer([self, url = e.url] { self->load(url); }, &self->life_);
        return TRUE;
    }
    // Returning TRUE promises WebKit an answer later; the reference keeps the decision alive until
    // then.
    g_object_ref(d);
    self->pending_.push_back(d);
    self->runtime_.defer(
        [self, d, e] {
            bool allow = true;
            if (self->listener_) {
                // Called through a copy, because the listener may replace or clear listener_ while
                // it runs.
                auto fn = self->listener_;
                auto alive = self->life_.token();  // the listener may remove or drop the view
                self->runtime_.runGuarded("web view", [&] { allow = fn(e); });
                if (alive.expired()) return;
            }
            self->answer(d, allow);
        },
        &self->life_);
    return TRUE;
}

void WebKitView::answer(WebKitPolicyDecision* d, bool allow) {
    auto it = std::find(pending_.begin(), pending_.end(), d);
    if (it == pending_.end()) return;  // answered already (the view was removed meanwhile)
    // Taken off the list before WebKit is told, so a remove() during use() or ignore() cannot
    // release the same decision twice.
    pending_.erase(it);
    if (allow) {
        const char* uri = wk_.requestUri(wk_.actionRequest(wk_.decisionAction(asNavigation(d))));
        // This is the last allowed address, set before it loads; a vetoed one leaves the old
        // value.
        if (uri) current_ = uri;
        wk_.use(d);
    } else {
        wk_.ignore(d);
    }
    g_object_unref(d);
}

}  // namespace tessel::gtk
