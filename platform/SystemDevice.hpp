#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Device.hpp"

namespace engine {

// The desktop's device services: addresses go to xdg-open, the name is the
// host name, the version and quitting come from whoever builds it (the app).
class SystemDevice final : public Device {
public:
    // Starts a program from its argument list (argv[0] looked up on PATH) and
    // returns without waiting for it. Gives an empty text, or why it failed.
    using Spawner = std::function<std::string(const std::vector<std::string>& argv)>;

    SystemDevice(std::string appVersion, std::function<void()> quit, Spawner spawner = SpawnDetached);

    // Only mailto:, http: and https: addresses are handed on, as one argument
    // of xdg-open, never through a shell; anything else is refused with a warning.
    void OpenUrl(const std::string& url) override;
    std::string DeviceName() const override;
    std::string AppVersion() const override { return appVersion_; }
    void Quit() override;

    // Whether OpenUrl hands this address on.
    static bool IsOpenable(const std::string& url);
    // posix_spawnp without a shell; a thread of its own reaps the child, so
    // neither a wait nor a zombie is left. Empty text on success.
    static std::string SpawnDetached(const std::vector<std::string>& argv);
    // The same, giving the child's process id (-1 on failure, with `error` set).
    static int StartDetached(const std::vector<std::string>& argv, std::string& error);

private:
    std::string appVersion_;
    std::function<void()> quit_;
    Spawner spawner_;
};

}  // namespace engine
