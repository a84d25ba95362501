#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <string>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/LevelProfile.hpp"
#include "sim/Policy.hpp"
#include "sim/Simulate.hpp"

// How hard the level is for the bot: the figures of `tessaroo simulate` for one level
// (the report's entry for it), with the plays they come from.
struct DifficultyFigures {
    unsigned revision = 0;   // the editor revision they were computed for
    size_t done = 0;         // plays finished so far
    size_t total = 0;        // plays asked for
    nlohmann::ordered_json level;  // the report's entry for the level: winRate, winRate95, movesLeftOfWins, stars, ...
    std::vector<PlayResult> plays;
    std::string error;       // the bot could not be run; the figures stop here

    bool complete() const { return total > 0 && done == total; }
    // Moves left of the won plays (tenths of a second on timed levels), counted in
    // `bins` equal bins from 0 to the largest; empty without a win.
    std::vector<int> MovesLeftHistogram(int bins, int& largest) const;
};

// How the editor measures: `program simulate` (the game's own command) run on the level
// in shards of the seed list, each shard a process of its own with `jobs` workers. A child
// process rather than the simulator's workers forked from the editor: the editor has a
// window's threads, and a fork copies whatever lock one of them holds at that moment.
struct DifficultyRun {
    std::filesystem::path program;  // the tessaroo executable
    PolicyKind policy = PolicyKind::Greedy;
    std::vector<uint32_t> seeds;
    int jobs = 1;
    size_t batch = 0;  // plays a shard; 0: two a worker
};

// The tessaroo executable this process runs from, when it is one (for `tessaroo edit`).
std::filesystem::path ThisProgram();

// Plays `level` once with each seed and reports the figures after each shard; stops
// early (returning false, the running shard's processes stopped) once `cancelled` says
// so, or when the bot cannot be run (the last report names why). The figures are those
// `tessaroo simulate` reports for the level with that policy and those seeds.
bool MeasureDifficulty(const LevelProfile& level, const DifficultyRun& run, const std::function<bool()>& cancelled,
                       const std::function<void(const DifficultyFigures&)>& report, unsigned revision = 0);

// The editor's background measurement: each Request replaces the one before, which
// stops after its current batch; the newest figures are read with Latest().
class DifficultyWorker {
public:
    struct Settings {
        PolicyKind policy = PolicyKind::Greedy;
        int plays = 100;
        uint32_t seedBase = 1;
        int jobs = 0;  // 0: one a core but one, at least one
        std::filesystem::path program = ThisProgram();
    };

    explicit DifficultyWorker(Settings settings);
    ~DifficultyWorker();
    DifficultyWorker(const DifficultyWorker&) = delete;
    DifficultyWorker& operator=(const DifficultyWorker&) = delete;

    // Measures this level from now on; an invalid level is never given (the caller checks).
    void Request(const LevelProfile& level, unsigned revision);
    // Stops measuring (the level turned invalid): Latest() keeps the last figures.
    void Cancel();
    void SetSettings(Settings settings);
    Settings settings() const;

    std::optional<DifficultyFigures> Latest() const;
    bool busy() const { return busy_; }
    // Blocks until the newest request is measured or cancelled; for tests.
    void Wait() const;

private:
    void Run();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Settings settings_;
    std::optional<LevelProfile> pending_;
    unsigned pendingRevision_ = 0;
    uint64_t generation_ = 0;  // bumped by every request and cancel
    std::optional<DifficultyFigures> latest_;
    std::atomic<bool> busy_{false};
    bool stopping_ = false;
    std::thread thread_;
};
