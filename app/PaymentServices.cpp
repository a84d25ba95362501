#include "app/PaymentServices.hpp"

#include "app/Settings.hpp"
#include "platform/BrowserWebViews.hpp"
#include "platform/CurlHttp.hpp"
#include "platform/SystemDevice.hpp"
#include "platform/WebView.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"
#include "tools/sandbox/SandboxOnDemand.hpp"
#ifdef TESSAROO_HAVE_WEBKIT
#include "platform/webkit/LazyWebKitViews.hpp"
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
        // Only prepared here (store, keys, port): its server starts with the first request to it.
        services->sandbox_ = std::make_unique<payment_sandbox::PaymentSandbox>();
        payment_sandbox::PaymentSandbox::Options sandbox;
        sandbox.dataFolder = options.dataFolder / "payment-sandbox";
        if (!services->sandbox_->Prepare(sandbox, error)) {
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
    if (services->sandbox_)
        services->http_ = std::make_unique<payment_sandbox::ServeOnFirstRequest>(*services->sandbox_,
                                                                                 std::move(services->http_));
    services->device_ = std::make_unique<engine::SystemDevice>(options.appVersion, options.quit);

#ifdef TESSAROO_HAVE_WEBKIT
    if (options.webView != WebViewChoice::Browser) {
        // WebKit and the libraries it pulls in are loaded when the first page opens, not now.
        auto views = std::make_unique<engine::LazyWebKitViews>(engine::WebKitModuleBesideProgram(), *services->device_);
        std::string why;
        // Asked for by name: it must work, so it is loaded now and its failure stops the game.
        if (options.webView == WebViewChoice::WebKit && !views->Load(why)) {
            error = "--web-view webkit: " + why;
            return nullptr;
        }
        services->lazyWebKit_ = views.get();
        services->webViews_ = std::move(views);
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
    std::string text = config_.embeddedSandbox ? "the local payment sandbox at " : "the payment service at ";
    text += config_.realUrl;
    if (sandbox_ && !sandbox_->Serving()) text += " (started at its first request)";
    text += std::string(", pages in ") + webViewKind();
#ifdef TESSAROO_HAVE_WEBKIT
    if (lazyWebKit_ && !lazyWebKit_->Tried()) text += " (loaded when the first page opens)";
#endif
    return text;
}
