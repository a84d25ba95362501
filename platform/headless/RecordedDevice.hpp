#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/Device.hpp"

namespace engine {

// Device services for headless runs: remembers what the game asked for.
class RecordedDevice final : public Device {
public:
    RecordedDevice(std::string deviceName = "headless", std::string appVersion = "0.0.0")
        : deviceName_(std::move(deviceName)), appVersion_(std::move(appVersion)) {}

    void OpenUrl(const std::string& url) override { openedUrls_.push_back(url); }
    std::string DeviceName() const override { return deviceName_; }
    std::string AppVersion() const override { return appVersion_; }
    void Quit() override { ++quitCount_; }

    // Every address asked for, oldest first.
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }
    int quitCount() const { return quitCount_; }

private:
    std::string deviceName_;
    std::string appVersion_;
    std::vector<std::string> openedUrls_;
    int quitCount_ = 0;
};

}  // namespace engine
