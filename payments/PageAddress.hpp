#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace payments {

// The parts of an absolute http(s)-style address that decide where it goes.
struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // lower case; IPv6 in brackets
    int port = 0;        // the scheme's default when not given
    std::string path;    // "/" when empty; without query or fragment
    std::string query;   // without "?"

    // Scheme, host and port: what makes two addresses the same site.
    bool SameOrigin(const UrlParts& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// nullopt for anything that is not scheme://authority[/path][?query][#fragment]
// with a host, or that holds spaces, control characters or backslashes
// (which browsers read in ways of their own).
std::optional<UrlParts> ParseUrl(std::string_view url);
bool IsLoopbackHost(std::string_view host);

}  // namespace payments
