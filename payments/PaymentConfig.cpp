/*
 * Turns the settings section and the environment into a checked configuration. ReadPaymentConfig()
 * copies the members, lets environment variables replace them and only then runs Problem(), so the
 * check sees the final values. A nullopt result has two meanings, told apart by whether the error
 * text is empty.
 */
#include "payments/PaymentConfig.hpp"

#include <cctype>
#include <cstdlib>

#include "payments/PageAddress.hpp"

namespace {

// Empty text fails too, so this also checks that a key was given. The cast is needed because
// std::isalnum is undefined for a negative char.
bool LettersAndDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// What is wrong with a service origin, or empty.
std::string OriginProblem(const std::string& url) {
    const auto parts = payments::ParseUrl(url);
    if (!parts || (parts->scheme != "https" && parts->scheme != "http"))
        return "must be an http(s) address such as https://pay.example.com";
    // ParseUrl() gives "/" for an empty path and drops the fragment, so a trailing slash and a "#"
    // have to be looked for in the raw text.
    if (parts->path != "/" || !parts->query.empty() || url.back() == '/' || url.find('#') != std::string::npos)
        return "must be an origin without a path or a trailing slash";
    if (parts->scheme != "https" && !payments::IsLoopbackHost(parts->host))
        return "must use https unless it is on this machine (loopback)";
    return {};
}

}  // namespace

bool IsLoopbackUrl(const std::string& url) {
    const auto parts = payments::ParseUrl(url);
    return parts && payments::IsLoopbackHost(parts->host);
}

// Reports the first fault found. The text before the first colon must stay the bare setting name,
// because ReadPaymentConfig() cuts there to name the source instead.
std::string PaymentConfig::Problem() const {
    if (realUrl.empty()) return "base_url: missing";
    if (std::string p = OriginProblem(realUrl); !p.empty()) return "base_url: " + p;
    if (!testUrl.empty())
        if (std::string p = OriginProblem(testUrl); !p.empty()) return "test_url: " + p;
    if (!LettersAndDigits(appKey)) return "app_key: must be given, letters and digits only";
    if (!LettersAndDigits(appSecret)) return "app_secret: must be given, letters and digits only";
    // These are compared with a parsed address's path, which holds no query or fragment, so one
    // with "?" or "#" could never match.
    for (const auto* path : {&returnPath, &cancelPath})
        if (path->empty() || path->front() != '/' || path->find_first_of("?# ") != std::string::npos)
            return std::string(path == &returnPath ? "return_path" : "cancel_path") + ": must be a path such as /return";
    return {};
}

std::optional<PaymentConfig> ReadPaymentConfig(const nlohmann::json& section, std::string& error,
                                               const EnvironmentReader& getEnv) {
    error.clear();
    const EnvironmentReader env = getEnv ? getEnv : [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
    if (!section.is_null() && !section.is_object()) {
        error = "payment: must be an object";
        return std::nullopt;
    }

    PaymentConfig config;
    // Which member or variable each value came from, for the error.
    std::string urlSource = "payment.base_url";
    // False only for a value that is not a string, JSON null included. A missing member keeps the
    // default, but "return_path": "" replaces "/return" and then fails in Problem().
    const auto member = [&](const char* name, std::string& into) {
        if (!section.is_object() || !section.contains(name)) return true;
        const auto& value = section.at(name);
        if (!value.is_string()) {
            error = std::string("payment.") + name + ": must be a string";
            return false;
        }
        into = value.get<std::string>();
        return true;
    };
    std::string baseUrl, realUrl;
    if (!member("base_url", baseUrl) || !member("real_url", realUrl) || !member("test_url", config.testUrl) ||
        !member("app_key", config.appKey) || !member("app_secret", config.appSecret) ||
        !member("support_email", config.supportEmail) || !member("ca_file", config.caFile) ||
        !member("return_path", config.returnPath) || !member("cancel_path", config.cancelPath))
        return std::nullopt;
    if (!baseUrl.empty() && !realUrl.empty() && baseUrl != realUrl) {
        error = "payment.real_url: differs from payment.base_url; give one of them";
        return std::nullopt;
    }
    config.realUrl = !baseUrl.empty() ? baseUrl : realUrl;
    if (baseUrl.empty() && !realUrl.empty()) urlSource = "payment.real_url";

    std::string keySource = "payment.app_key", secretSource = "payment.app_secret";
    const auto override = [&](const char* name, std::string& into, std::string* source) {
        // A variable set to empty text counts as unset.
        if (auto value = env(name); value && !value->empty()) {
            into = *value;
            if (source) *source = name;
        }
    };
    override("TESSAROO_PAY_BASE_URL", config.realUrl, &urlSource);
    override("TESSAROO_PAY_APP_KEY", config.appKey, &keySource);
    override("TESSAROO_PAY_APP_SECRET", config.appSecret, &secretSource);
    override("TESSAROO_PAY_SUPPORT_EMAIL", config.supportEmail, nullptr);

    // A support address, certificate file or page path alone does not count as configured; a lone
    // key does, and then fails for the missing base_url.
    const bool anything = !config.realUrl.empty() || !config.testUrl.empty() || !config.appKey.empty() ||
                          !config.appSecret.empty();
    if (!anything) return std::nullopt;  // nothing configured: the embedded sandbox

    // Done after the overrides, so the test address also follows an origin taken from the
    // environment.
    if (config.testUrl.empty()) config.testUrl = config.realUrl;
    std::string problem = config.Problem();
    if (!problem.empty()) {
        // Name where the faulty value came from.
        const std::string field = problem.substr(0, problem.find(':'));
        const std::string rest = problem.substr(problem.find(':'));
        if (field == "base_url") error = urlSource + rest;
        else if (field == "app_key") error = keySource + rest;
        else if (field == "app_secret") error = secretSource + rest;
        else error = "payment." + problem;
        return std::nullopt;
    }
    return config;
}
