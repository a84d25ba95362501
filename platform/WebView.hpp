#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

// An in-app page: a real browser view where the platform has one, a scripted
// one in tests. Events arrive on the frame-loop thread, from WebViews::Pump.
// The WebKit form is made in a module loaded at run time: a change to these
// classes' layout needs a new entry name in platform/webkit/WebKitModule.hpp.
class WebView {
public:
    virtual ~WebView() = default;
    virtual void Load(const std::string& url) = 0;
    // Closes the page; no event follows. Harmless when already closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Each main-frame navigation's address, as the view decides to follow it
    // (redirects included), before the page loads.
    std::function<void(const std::string& url)> onPageStarted;
    // Asked before each main-frame navigation; a navigation it refuses is not
    // followed and not reported. Unset: every navigation is followed.
    std::function<bool(const std::string& url)> allowNavigation;
    // The view went away by the player's hand (its window closed), not by Close().
    std::function<void()> onClosedByUser;
};

// Makes views and runs their platform's event loop a little each frame.
class WebViews {
public:
    virtual ~WebViews() = default;
    virtual std::unique_ptr<WebView> Create() = 0;
    // Called once a frame by whoever runs the frame loop; never blocks.
    virtual void Pump() = 0;
    // What the player sees the page in, for the log and the docs: "webkit", "browser", "scripted".
    virtual const char* kind() const = 0;
};

}  // namespace engine
