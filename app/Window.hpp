#pragma once
#include <filesystem>
#include <optional>
#include <vector>

#include "board/LevelProfile.hpp"

namespace engine {
class Preferences;
}

struct WindowRun {
    // Stop after this many frames; none runs until the window is closed.
    std::optional<int> frames;
    // Written from the last of those frames.
    std::optional<std::filesystem::path> screenshot;
};

// Opens the window and plays the game's scene. Returns the process's exit code.
int RunWindow(const std::vector<LevelProfile>& levels, engine::Preferences& preferences, const WindowRun& run);
