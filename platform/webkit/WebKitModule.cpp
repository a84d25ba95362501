// The entry point of the WebKit module (libtessaroo_webkit.so); built into the module only.
#include "platform/webkit/WebKitModule.hpp"

#include <exception>
#include <memory>

#include "platform/Log.hpp"
#include "platform/webkit/WebKitViews.hpp"

extern "C" __attribute__((visibility("default"))) engine::WebViews* tessaroo_webkit_views_v1(
    const engine::webkit_module::Host* host, std::string* error) {
    // Checked against the declared type, so the name and the signature cannot drift apart.
    [[maybe_unused]] constexpr engine::webkit_module::Entry checked = &tessaroo_webkit_views_v1;
    if (host && host->log) {
        auto* log = host->log;
        engine::Log::SetSink([log](const engine::LogEntry& entry) {
            log(static_cast<int>(entry.level), entry.category.c_str(), entry.message.c_str());
        });
    }
    // Nothing may unwind into the game's loader.
    try {
        std::string why;
        std::unique_ptr<engine::WebViews> views = engine::MakeWebKitViews(why);
        if (!views && error) *error = why;
        return views.release();
    } catch (const std::exception& failure) {
        if (error) *error = failure.what();
    } catch (...) {
        if (error) *error = "an unknown exception";
    }
    return nullptr;
}
