#pragma once
#include <string>

namespace engine {
class WebViews;
}

// The WebKit web view is built as a module of its own (kFileName, beside the
// program) so that the game maps WebKitGTK and what it pulls in only once a
// payment page first opens (LazyWebKitViews). This is the module's one entry
// point, found by name. Its name carries a version: a module left from a build
// whose WebView classes differ has no entry of this name and is refused.
namespace engine::webkit_module {

inline constexpr const char* kFileName = "libtessaroo_webkit.so";
inline constexpr const char* kEntryName = "tessaroo_webkit_views_v1";

// What the game lends the module. The module has its own copy of the log, so
// its lines are handed over to the game's.
struct Host {
    void (*log)(int level, const char* category, const char* message);  // level: an engine::LogLevel
};

// Starts GTK on the calling thread (the frame loop's) and makes the factory,
// owned by the caller; null with the reason in *error when it cannot start.
using Entry = WebViews* (*)(const Host* host, std::string* error);

}  // namespace engine::webkit_module
