#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/WebView.hpp"

namespace engine {

class Device;

// Payment pages in WebKit, loaded from the WebKit module when the first view
// is made: until then this process maps none of WebKitGTK's libraries. When
// the module is missing or not ours, or WebKit cannot start (no display), the
// pages open in the system browser instead and the log says why, once.
// The module stays loaded for the rest of the process: GTK cannot be unloaded.
class LazyWebKitViews final : public WebViews {
public:
    // The device opens the browser's pages; it must outlive this factory.
    LazyWebKitViews(std::filesystem::path module, Device& device);
    ~LazyWebKitViews() override;
    LazyWebKitViews(const LazyWebKitViews&) = delete;
    LazyWebKitViews& operator=(const LazyWebKitViews&) = delete;

    // Loads the module at the first call; on the frame-loop thread, as GTK wants.
    std::unique_ptr<WebView> Create() override;
    // Nothing to do before the first view.
    void Pump() override;
    // "webkit" until loading has failed, then "browser".
    const char* kind() const override;

    // Loads now when not tried yet; false with the reason when the pages are the browser's.
    bool Load(std::string& why);
    bool Tried() const { return tried_; }

private:
    std::filesystem::path module_;
    Device* device_;
    bool tried_ = false;
    std::string failure_;
    std::unique_ptr<WebViews> views_;
};

// Where the module is: beside the running program, as the build and an install put it.
std::filesystem::path WebKitModuleBesideProgram();

}  // namespace engine
