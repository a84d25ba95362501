#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/LevelProfile.hpp"
#include "sim/Policy.hpp"

// One level the bot plays, with the name the report gives it (its file, as given).
struct SimLevel {
    std::string name;
    LevelProfile profile;
};

// One play of one level by the bot, from the level's start button to its win or loss popup.
struct PlayResult {
    int level = 0;  // index into the levels played
    int play = 0;   // index into the seed list
    uint32_t seed = 0;
    bool won = false;
    int moves = 0;       // swaps that spent a move (or, on a timed level, that made a line)
    int left = 0;        // moves left when the goal was met; tenths of a second on a timed level; 0 on a loss
    int score = 0;
    int stars = 0;
    int progress = 0;    // toward the goal at the end, in thousandths (1000 on a win)
    uint64_t frames = 0; // game frames from the start button to the popup
    double ms = 0;       // wall-clock time of the play; never part of a pinned report
    std::string error;   // the play could not be finished (the level never ended, a worker died)

    nlohmann::ordered_json ToJson() const;
    // A result written by ToJson, or an error naming the member that is wrong.
    static bool FromJson(const nlohmann::ordered_json& j, PlayResult& out, std::string& error);
};

// The longest a play may take, in game seconds, before it is given up as an error.
constexpr double kLongestSimulatedPlaySeconds = 3600;

// Plays `level` once: the game seeded with `seed`, the policy's own generator too. Every
// swap is a drag through the headless backend's input; the offer of more moves or time
// is declined, and no booster is used.
PlayResult PlayLevel(const LevelProfile& level, PolicyKind policy, uint32_t seed);

struct PlayTask {
    int level = 0;
    int play = 0;
    uint32_t seed = 0;
};

// Plays every task on `jobs` worker processes (1: in this process), and returns the
// results in task order. Each worker is a forked copy of this process that plays its
// share one after the other and writes each result as a line to a pipe: processes
// rather than threads, so a crash loses only that worker's plays. `done` is called after every result.
std::vector<PlayResult> RunPlays(const std::vector<SimLevel>& levels, PolicyKind policy,
                                 const std::vector<PlayTask>& tasks, int jobs,
                                 const std::function<void(size_t done, size_t total)>& done = {});
