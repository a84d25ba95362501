/*
 * Opens web pages by passing their address to the device. A view holds just an open flag and a
 * device pointer: Load requires the flag and an address accepted by IsWebPageAddress, while Close
 * clears the flag for good and leaves pages already opened alone.
 */
#include "platform/BrowserWebViews.hpp"

#include <string_view>

#include "platform/Device.hpp"
#include "platform/Log.hpp"

namespace engine {
namespace {

// The prefix must be given in lower case, since only the text's letters are folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
        if (c != prefix[i]) return false;
    }
    return true;
}

class BrowserWebView final : public WebView {
public:
    explicit BrowserWebView(Device* device) : device_(device) {}

    void Load(const std::string& url) override {
        if (!open_) return Log::Warning("WebView", "a closed browser page was asked to load an address; ignored");
        // The address itself stays out of the log: it may carry an order's token.
        if (!IsWebPageAddress(url))
            return Log::Warning("WebView", "not opening a page that is not an http: or https: address");
        device_->OpenUrl(url);
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

private:
    // Borrowed, so the device must outlive the view.
    Device* device_;
    bool open_ = true;
};

}  // namespace

bool IsWebPageAddress(const std::string& url) {
    size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    if (url.size() == rest || url[rest] == '/') return false;  // no host
    // Refuses spaces and control characters. The unsigned cast keeps bytes from 0x80 up from
    // counting as negative and being refused.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    return true;
}

std::unique_ptr<WebView> BrowserWebViews::Create() { return std::make_unique<BrowserWebView>(device_); }

}  // namespace engine
