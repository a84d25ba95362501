#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdUnitConfig.hpp"
#include "board/LevelProfile.hpp"

class PaymentServices;

namespace engine {
class Preferences;
}

struct WindowRun {
    // Stop after this many frames; none runs until the window is closed (or the script ends).
    std::optional<int> frames;
    // Written from the last of those frames.
    std::optional<std::filesystem::path> screenshot;
    // Played through real SDL events; the window closes when it ends.
    std::optional<std::filesystem::path> script;
    // The script's marks and its final state, as JSON.
    std::optional<std::filesystem::path> report;
    // The player's input, written as a script when the window closes.
    std::optional<std::filesystem::path> record;
    // Frames follow one another without waiting (scripts in tests).
    bool fast = false;
    // Print the first frame's time, frame-time percentiles and peak memory on exit.
    bool stats = false;
    uint32_t seed = 0;
    // Where coins are bought, and the platform services that reach it; none: no coin store.
    PaymentServices* payments = nullptr;
    AdUnitConfig ads;
    // Where saved progress lives; the settings page names it.
    std::string dataFolder;
    // Straight onto level 1's board, with the script played from there, until the player
    // leaves the level (app/LevelTrial.hpp); how it ended is the last line written out.
    bool trialLevel = false;
    // The window's title; none: the game's name.
    std::string title;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Opens the window and plays the game's scene. Returns the process's exit code.
int RunWindow(const std::vector<LevelProfile>& levels, engine::Preferences& preferences, const WindowRun& run);
