/*
 * Splits an absolute URL into scheme, host, port, path and query, and recognises hosts that mean
 * the local machine. ParseUrl cuts from left to right and returns nothing as soon as a part breaks
 * its rules. It gives the host in lower case with any IPv6 brackets kept, the form IsLoopbackHost
 * compares against. Path and query are passed on without decoding.
 */
#include "payments/PageAddress.hpp"

#include <cctype>

namespace payments {

namespace {
std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool AllDigits(std::string_view text) {
    // An empty text does not count as a number, so callers can pass what is accepted on to stoi.
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

std::optional<UrlParts> ParseUrl(std::string_view url) {
    // Spaces, control characters and backslashes are refused anywhere in the URL. Browsers read a
    // backslash in a web address as a slash, which would end the host at another place than here.
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f || c == '\\') return std::nullopt;
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                        (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return std::nullopt;
    }
    if (url.substr(colon + 1, 2) != "//") return std::nullopt;
    UrlParts parts;
    parts.scheme = Lower(url.substr(0, colon));

    std::string_view rest = url.substr(colon + 3);
    // The authority is cut off first, so an @ or a colon in the path or query cannot be taken for
    // part of the host.
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    // Everything up to the last @ is user information: "a@b@c" leaves "c".
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);

    std::string_view host = authority, port;
    // Colons inside brackets belong to the IPv6 address: "[::1]:8080" gives host "[::1]" and port
    // 8080. Only a colon may follow the bracket.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
    } else if (const size_t c = authority.rfind(':'); c != std::string_view::npos) {
        host = authority.substr(0, c);
        port = authority.substr(c + 1);
    }
    if (host.empty() || host.find('%') != std::string_view::npos) return std::nullopt;
    parts.host = Lower(host);
    if (!port.empty()) {
        // Five digits at most keep stoi within range; the check below then refuses 0 and values
        // above 65535.
        if (!AllDigits(port) || port.size() > 5) return std::nullopt;
        parts.port = std::stoi(std::string(port));
        if (parts.port <= 0 || parts.port > 65535) return std::nullopt;
    } else {
        // A bare trailing colon also lands here and gets the scheme's default; 0 means the scheme
        // has none known here.
        parts.port = parts.scheme == "https" ? 443 : parts.scheme == "http" ? 80 : 0;
    }

    // The fragment goes before the query is sought, so "/a?x=1#b?c" gives path "/a" and query
    // "x=1".
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) rest = rest.substr(0, hash);
    const size_t question = rest.find('?');
    parts.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
    if (parts.path.empty()) parts.path = "/";
    return parts;
}

// Expects lower case, since the names are compared exactly.
bool IsLoopbackHost(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as four decimal parts.
    int parts = 0;
    size_t start = 0;
    bool first127 = false;
    // The equality lets a trailing dot produce one more, empty part, which is refused; an empty
    // host fails the same way.
    while (start <= host.size()) {
        const size_t dot = host.find('.', start);
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (!AllDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
        if (parts == 0) first127 = part == "127";
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts == 4 && first127;
}

}  // namespace payments
