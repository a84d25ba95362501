/*
 * Hands mail and web addresses to the desktop's opener and reports the host name. OpenUrl checks
 * the scheme first, then calls the spawner, which by default is SpawnDetached, a thin wrapper over
 * StartDetached that starts the process and leaves a detached thread to wait for it. Failures
 * travel back as text and end as log lines, since OpenUrl itself returns nothing.
 */
#include "platform/SystemDevice.hpp"

#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/Log.hpp"

extern char** environ;

namespace engine {
namespace {

// The scheme in lower case, or empty when the text does not start with one.
std::string SchemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        // Digits, '+', '-' and '.' count only after the first character, so "a1:" gives "a1" but
        // "1a:" gives no scheme.
        if (!letter && !(i > 0 && other)) return {};
        // Bit 0x20 turns an ASCII capital into its small letter ('M' 0x4D to 'm' 0x6D), so
        // "MAILTO:" passes IsOpenable too.
        scheme += static_cast<char>(letter ? (c | 0x20) : c);
    }
    return scheme;
}

}  // namespace

SystemDevice::SystemDevice(std::string appVersion, std::function<void()> quit, Spawner spawner)
    : appVersion_(std::move(appVersion)), quit_(std::move(quit)), spawner_(std::move(spawner)) {}

bool SystemDevice::IsOpenable(const std::string& url) {
    const std::string scheme = SchemeOf(url);
    return scheme == "mailto" || scheme == "http" || scheme == "https";
}

void SystemDevice::OpenUrl(const std::string& url) {
    if (!IsOpenable(url)) {
        // The scheme only: the rest of an address may carry a token.
        const std::string scheme = SchemeOf(url);
        Log::Warning("Device", "not opening an address " +
                                   (scheme.empty() ? std::string("without a scheme") : "with the scheme \"" + scheme + ":\"") +
                                   ": only mailto:, http: and https: addresses are opened");
        return;
    }
    // Calling an empty std::function would throw, so a missing spawner is logged instead.
    if (!spawner_) return Log::Error("Device", "cannot open an address: no way to start programs was given");
    if (const std::string error = spawner_({"xdg-open", url}); !error.empty())
        Log::Error("Device", "could not start xdg-open: " + error);
}

std::string SystemDevice::DeviceName() const {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name) != 0 || name[0] == '\0') return "unknown";
    // gethostname need not end a cut-off name with a zero, so the last byte is set by hand.
    name[HOST_NAME_MAX] = '\0';
    return name;
}

void SystemDevice::Quit() {
    if (quit_) quit_();
}

std::string SystemDevice::SpawnDetached(const std::vector<std::string>& argv) {
    std::string error;
    StartDetached(argv, error);
    return error;
}

int SystemDevice::StartDetached(const std::vector<std::string>& argv, std::string& error) {
    error.clear();
    if (argv.empty() || argv[0].empty()) {
        error = "no program given";
        return -1;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow from argv, which outlives the call; the cast only fits the C signature,
    // as posix_spawnp does not change the strings.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t child = -1;
    // posix_spawnp returns the error number itself, so strerror gets rc and not errno.
    if (const int rc = posix_spawnp(&child, args[0], nullptr, nullptr, args.data(), environ); rc != 0) {
        error = argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    // The reaper owns nothing but the id, so it may outlive this object.
    std::thread([child] {
        int status = 0;
        // A signal can interrupt waitpid before the child ends; without the retry the child would
        // stay a zombie.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return child;
}

}  // namespace engine
