#pragma once
// The web view as a real WebKitWebView over the drawing. Before each address loads (the first
// one included) WebKit's navigation decision waits for the app's listener, asked later on the
// event loop; a vetoed address is ignored, so it is never requested.
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Runtime.h"
#include "native/NativeUI.h"
#include "Automation.h"
#include "platform/gtk/SimWindow.h"
#include "platform/gtk/WebKitLibrary.h"

namespace tessel::gtk {

class WebKitView final : public WebView {
public:
    WebKitView(Runtime& runtime, std::weak_ptr<WidgetLayer> layer, const WebKitLibrary& webkit,
               WebKitWebContext* context, double x, double y, double w, double h);
    ~WebKitView() override;
    WebKitView(const WebKitView&) = delete;
    WebKitView& operator=(const WebKitView&) = delete;

    void load(const std::string& url) override;
    void setListener(UrlRequestListener fn) override { listener_ = std::move(fn); }
    void remove() override;
    std::string currentUrl() const override;

    bool isRemoved() const { return view_ == nullptr; }
    WebViewInfo info() const;

private:
    static gboolean onDecide(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
    void answer(WebKitPolicyDecision* d, bool allow);

    Runtime& runtime_;
    std::weak_ptr<WidgetLayer> layer_;
    const WebKitLibrary& wk_;
    GtkWidget* view_ = nullptr;
    double x_, y_, w_, h_;
    std::string current_;
    std::vector<std::string> requested_;  // every address asked about, in order
    std::vector<WebKitPolicyDecision*> pending_;  // waiting for the listener (referenced)
    UrlRequestListener listener_;
    Lifetime life_;
};

}  // namespace tessel::gtk
