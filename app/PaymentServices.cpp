#include "app/PaymentServices.hpp"

#include "app/Settings.hpp"
#include "platform/BrowserWebViews.hpp"
#include "platform/CurlHttp.hpp"
#include "platform/SystemDevice.hpp"
#include "platform/WebView.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"
#ifdef TESSAROO_HAVE_WEBKIT
#include "platform/webkit/WebKitViews.hpp"
#endif

PaymentServices::~PaymentServices() {
    // The views and requests go before the service they talk to.
    webViews_.reset();
    http_.reset();
    if (sandbox_) sandbox_->Stop();
}

std::unique_ptr<PaymentServices> PaymentServices::Start(const SettingsFile& settings, const Options& options,
                                                        std::string& error) {
    std::unique_ptr<PaymentServices> services(new PaymentServices);
    const std::string where = settings.file ? settings.file->string() + ": " : std::string();
    std::optional<PaymentConfig> config = ReadPaymentConfig(settings.Section("payment"), error);
    if (!config && !error.empty()) {
        error = where + error;
        return nullptr;
    }
    if (!config) {
        // No service configured: a sandbox of our own on loopback, keeping its orders and keys with the game's data.
        services->sandbox_ = std::make_unique<payment_sandbox::PaymentSandbox>();
        payment_sandbox::PaymentSandbox::Options sandbox;
        sandbox.dataFolder = options.dataFolder / "payment-sandbox";
        if (!services->sandbox_->Start(sandbox, error)) {
            error = "the local payment sandbox cannot start: " + error;
            return nullptr;
        }
        config.emplace();
        config->realUrl = config->testUrl = services->sandbox_->BaseUrl();
        config->appKey = services->sandbox_->appKey();
        config->appSecret = services->sandbox_->appSecret();
        config->returnPath = sandbox.returnPath;
        config->cancelPath = sandbox.cancelPath;
        config->embeddedSandbox = true;
    }
    config->developerKeys = options.developerKeys;
    services->config_ = *config;

    engine::CurlHttpClient::Options http;
    http.extraCaFile = services->config_.caFile;
    services->http_ = std::make_unique<engine::CurlHttpClient>(http);
    services->device_ = std::make_unique<engine::SystemDevice>(options.appVersion, options.quit);

#ifdef TESSAROO_HAVE_WEBKIT
    if (options.webView != WebViewChoice::Browser) {
        std::string why;
        services->webViews_ = engine::MakeWebKitViews(why);
        if (!services->webViews_ && options.webView == WebViewChoice::WebKit) {
            error = "--web-view webkit: WebKitGTK cannot start (" + why + ")";
            return nullptr;
        }
    }
#else
    if (options.webView == WebViewChoice::WebKit) {
        error = "--web-view webkit: this build has no WebKitGTK";
        return nullptr;
    }
#endif
    if (!services->webViews_) services->webViews_ = std::make_unique<engine::BrowserWebViews>(*services->device_);
    return services;
}

const char* PaymentServices::webViewKind() const { return webViews_->kind(); }

std::string PaymentServices::Describe() const {
    return std::string(config_.embeddedSandbox ? "the local payment sandbox at " : "the payment service at ") +
           config_.realUrl + ", pages in " + webViewKind();
}
