#pragma once
#include <string>

namespace engine {

// What the game asks of the device beyond the window.
class Device {
public:
    virtual ~Device() = default;
    // Hands an address (a mail draft, a web page) to the system's program for it.
    virtual void OpenUrl(const std::string& url) = 0;
    virtual std::string DeviceName() const = 0;
    virtual std::string AppVersion() const = 0;
    virtual void Quit() = 0;
};

}  // namespace engine
