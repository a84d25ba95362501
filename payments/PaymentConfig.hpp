#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// Where the game buys coins and with which keys. The app reads it from the
// settings file's "payment" member and the environment, or makes it for the
// embedded sandbox, and hands it to PaymentCtrl before the controller's
// first frame. The key and secret are never logged or shown.
struct PaymentConfig {
    std::string realUrl;        // production service origin, no trailing slash
    std::string testUrl;        // test service origin; the production one when not given
    std::string appKey;         // letters and digits
    std::string appSecret;      // letters and digits; only mixed into signatures
    std::string supportEmail;   // the contact mail's address
    std::string returnPath = "/return";  // the page addresses on the service's origin that end a payment
    std::string cancelPath = "/cancel";
    std::string caFile;         // extra certificate authority (PEM) for the HTTP client; empty: the system's
    bool developerKeys = false;    // --dev: only then do isTest and the F1 key work
    bool embeddedSandbox = false;  // the in-process sandbox: the coin store says no real money is taken

    // Empty when usable; otherwise what is wrong, naming the setting (never its value for key and secret).
    std::string Problem() const;
};

// Reads the "payment" member of a settings file (base_url or real_url, test_url,
// app_key, app_secret, support_email, ca_file, return_path, cancel_path), then
// the environment overrides TESSAROO_PAY_BASE_URL, TESSAROO_PAY_APP_KEY,
// TESSAROO_PAY_APP_SECRET and TESSAROO_PAY_SUPPORT_EMAIL, then validates.
// Nothing configured at all (no URL from either place) gives nullopt with an
// empty error: the caller then uses the embedded sandbox. Any other fault
// gives nullopt with an error naming the member or variable.
// `getEnv` stands in for std::getenv (tests); null means std::getenv.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
std::optional<PaymentConfig> ReadPaymentConfig(const nlohmann::json& paymentSection, std::string& error,
                                               const EnvironmentReader& getEnv = nullptr);

// Whether a URL's host is a loopback address (127.0.0.0/8, ::1, localhost).
bool IsLoopbackUrl(const std::string& url);
