#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/LevelProfile.hpp"
#include "sim/ScenarioScript.hpp"

// One level played headless from its start button, driven by a script of
// input, until a stop condition. The same setup gives the same report, byte
// for byte.
struct ScenarioSetup {
    std::vector<LevelProfile> levels;  // the map's level set
    int level = 1;                     // the level played, by map number
    bool fromMenu = false;             // the script starts on the main menu and starts a level itself
    uint32_t seed = 1;
    ScenarioScript script;
    enum class Until { End, Rest, Seconds } until = Until::End;
    double seconds = 0;  // with Until::Seconds: seconds of play after the start
    double limit = 900;  // the longest the play may take, in seconds
};

// The longest play a setup may ask for (its limit, and the seconds of Until::Seconds): a day.
constexpr double kLongestPlaySeconds = 24 * 60 * 60;

struct ScenarioOutcome {
    nlohmann::ordered_json report;  // {"marks": [...], "final": {...}}
    std::string error;              // empty when the play went as asked
};

ScenarioOutcome RunScenario(const ScenarioSetup& setup);

// The play as it stands, added to `state`: "session", "cells", "page", "shop" and
// "boosters", as the report describes them.
void DescribePlay(nlohmann::ordered_json& state);

// Frames the board rests before the simple player (`play`) swaps. Between a swap
// and its matches the board rests while the match loop takes its look (0.1 s,
// seven frames); a swap made in that gap moves pieces about to be matched and
// swings back, so the player waits longer than the look.
constexpr int kSimplePlayerRestFrames = 9;

// A panel shows or hides with its clip: page switches wait for it.
bool PanelClipsRunning();
// The session has ended, its popup (or the map) is shown with no clip running, and its board is gone.
bool LevelEnded();
// The level waits for the player to take more moves or time, or to decline.
bool LevelOffersMore();
