/*
 * Puts off loading the WebKit module until a web view is first wanted, and falls back to the
 * system browser when that fails. Load runs once, from outside or from the first Create, and
 * leaves views_ set either way; the other calls pass through to it. A failure is remembered and
 * returned to later callers, not tried again.
 */
#include "platform/webkit/LazyWebKitViews.hpp"

#include <dlfcn.h>

#include <string_view>
#include <system_error>
#include <utility>

#include "platform/BrowserWebViews.hpp"
#include "platform/Log.hpp"
#include "platform/webkit/WebKitModule.hpp"

namespace engine {
namespace {

constexpr const char* kLog = "WebView";

// Handed to the module as a plain function pointer. Levels other than Warning and Error are logged
// as Information, and null strings are replaced, since Log::Write is given text here.
void LogFromModule(int level, const char* category, const char* message) {
    const LogLevel known = level == static_cast<int>(LogLevel::Warning) ? LogLevel::Warning
                           : level == static_cast<int>(LogLevel::Error) ? LogLevel::Error
                                                                        : LogLevel::Information;
    Log::Write(known, category ? category : "WebView", message ? message : "");
}

}  // namespace

LazyWebKitViews::LazyWebKitViews(std::filesystem::path module, Device& device)
    : module_(std::move(module)), device_(&device) {}

// The views go before the module's code would (it never does: it stays loaded).
LazyWebKitViews::~LazyWebKitViews() = default;

bool LazyWebKitViews::Load(std::string& why) {
    if (tried_) {
        why = failure_;
        return failure_.empty();
    }
    tried_ = true;
    std::string failure;
    // RTLD_LOCAL: WebKit's own symbols stay out of the game's way. Never closed.
    void* handle = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        failure = "the WebKit module cannot load (" + std::string(reason ? reason : module_.string()) + ")";
    } else if (auto entry = reinterpret_cast<webkit_module::Entry>(dlsym(handle, webkit_module::kEntryName));
               !entry) {
        failure = module_.string() + " is not this build's WebKit module (it has no " + webkit_module::kEntryName + ")";
    } else {
        // Static, so the pointer given to the module stays valid after this call returns.
        static const webkit_module::Host host{&LogFromModule};
        std::string error;
        // Takes ownership of what the entry returns; null means failure, with the reason in
        // `error` if the module gave one.
        views_.reset(entry(&host, &error));
        if (!views_) failure = "WebKitGTK cannot start (" + (error.empty() ? std::string("no reason given") : error) + ")";
    }
    if (!failure.empty()) {
        failure_ = failure;
        views_ = std::make_unique<BrowserWebViews>(*device_);
        Log::Warning(kLog, failure_ + "; payment pages open in the system browser");
    }
    why = failure_;
    return failure_.empty();
}

std::unique_ptr<WebView> LazyWebKitViews::Create() {
    if (!tried_) {
        std::string ignored;  // logged by Load
        Load(ignored);
    }
    // Load has filled views_ by now, with WebKit's views or the browser's, so no null test is
    // needed.
    return views_->Create();
}

void LazyWebKitViews::Pump() {
    // Does not load the module: a game that opens no web view never pays for it here.
    if (views_) views_->Pump();
}

// Before loading this names the kind that will be tried; after a fallback it gives the browser's.
const char* LazyWebKitViews::kind() const { return views_ ? views_->kind() : "webkit"; }

std::filesystem::path WebKitModuleBesideProgram() {
    std::error_code failure;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    // Without /proc the module is looked for by name, on the library path.
    if (failure || program.empty()) return webkit_module::kFileName;
    // A program at /opt/game/bin/app looks for the module in /opt/game/bin, whatever the working
    // directory.
    return program.parent_path() / webkit_module::kFileName;
}

}  // namespace engine
