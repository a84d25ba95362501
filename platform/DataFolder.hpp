#pragma once
#include <filesystem>
#include <string_view>

namespace engine {

// The per-user folder for an application's saved data:
// $XDG_DATA_HOME/appName when XDG_DATA_HOME is set, absolute and non-empty,
// else $HOME/.local/share/appName, else appName in the current directory.
// The folder is not created here.
std::filesystem::path UserDataFolder(std::string_view appName);

}  // namespace engine
