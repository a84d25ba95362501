/*
 * Works down a list of candidate base folders and returns at the first usable one, reading the
 * environment afresh on each call.
 */
#include "platform/DataFolder.hpp"

#include <cstdlib>
#include <system_error>

namespace engine {

std::filesystem::path UserDataFolder(std::string_view appName) {
    const std::filesystem::path app(appName);
    // The base directory rules ignore relative values of XDG variables.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        const std::filesystem::path base(dataHome);
        if (base.is_absolute()) return base / app;
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / app;
    // With an error_code, current_path does not throw; if it fails, the result is the relative
    // appName alone.
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? app : here / app;
}

}  // namespace engine
