#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "payments/PaymentConfig.hpp"

namespace engine {
class HttpClient;
class WebViews;
class Device;
class LazyWebKitViews;
}  // namespace engine
namespace payment_sandbox {
class PaymentSandbox;
}
struct SettingsFile;

// Which view shows the payment page: WebKitGTK where it can start, else the system browser.
enum class WebViewChoice { Automatic, WebKit, Browser };

// What the window needs for buying coins: where the service is (the configured
// one, or a sandbox in this process when none is, whose server starts with the
// first request to it), and the platform services that reach it. The WebKit
// view is loaded when the first payment page opens.
class PaymentServices {
public:
    struct Options {
        std::filesystem::path dataFolder;  // the embedded sandbox keeps its orders under it
        bool developerKeys = false;        // --dev
        WebViewChoice webView = WebViewChoice::Automatic;
        std::string appVersion;
        std::function<void()> quit;
    };

    ~PaymentServices();
    // Null with `error` set when the settings are wrong or the sandbox cannot start.
    static std::unique_ptr<PaymentServices> Start(const SettingsFile& settings, const Options& options,
                                                  std::string& error);

    const PaymentConfig& config() const { return config_; }
    engine::HttpClient& http() { return *http_; }
    engine::WebViews& webViews() { return *webViews_; }
    engine::Device& device() { return *device_; }
    // "webkit" (also before it is loaded) or "browser", and for the log: where the service is.
    const char* webViewKind() const;
    std::string Describe() const;

private:
    PaymentServices() = default;
    PaymentConfig config_;
    std::unique_ptr<payment_sandbox::PaymentSandbox> sandbox_;
    std::unique_ptr<engine::HttpClient> http_;
    std::unique_ptr<engine::Device> device_;
    std::unique_ptr<engine::WebViews> webViews_;
    const engine::LazyWebKitViews* lazyWebKit_ = nullptr;  // webViews_ when WebKit is loaded on demand
};
