#pragma once
#include <memory>
#include <string>

#include "platform/WebView.hpp"

namespace engine {

// Pages in WebKitGTK windows of their own, one window per view. Everything
// runs on the frame-loop thread: Pump turns GTK's main loop a bounded number
// of times and then delivers what happened, so game code never runs inside
// WebKit's own callbacks. Each view has its own ephemeral web context: no
// cookie or cache outlives the page, nor reaches the next one.
class WebKitViews final : public WebViews {
public:
    struct Impl;

    // Closes every view still open.
    ~WebKitViews() override;
    WebKitViews(const WebKitViews&) = delete;
    WebKitViews& operator=(const WebKitViews&) = delete;

    std::unique_ptr<WebView> Create() override;
    void Pump() override;
    const char* kind() const override { return "webkit"; }

private:
    friend std::unique_ptr<WebViews> MakeWebKitViews(std::string& error);
    WebKitViews();
    std::unique_ptr<Impl> impl_;
};

// Starts GTK (once per process) on the calling thread, which must be the one
// that runs the frame loop. Null with the reason in `error` when GTK cannot
// start, for instance without a display; the caller then uses the browser.
std::unique_ptr<WebViews> MakeWebKitViews(std::string& error);

}  // namespace engine
