#pragma once
#include <memory>
#include <string>

#include "platform/WebView.hpp"

namespace engine {

class Device;

// Whether a page may be shown at all: an http: or https: address with
// something after "//" and no spaces or control characters. Every form of
// web view refuses anything else (file:, javascript:, data:...) on its own,
// whatever allowNavigation says.
bool IsWebPageAddress(const std::string& url);

// Pages in the system browser, for platforms without an in-app view. The
// browser tells us nothing back: onPageStarted never fires and the player
// closes the tab themselves; the game's own close button ends the flow.
class BrowserWebViews final : public WebViews {
public:
    // The device must outlive this factory and its views.
    explicit BrowserWebViews(Device& device) : device_(&device) {}

    std::unique_ptr<WebView> Create() override;
    void Pump() override {}
    const char* kind() const override { return "browser"; }

private:
    Device* device_;
};

}  // namespace engine
