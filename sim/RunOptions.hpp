#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/Scenario.hpp"

// The options of `tessaroo run`, read and checked; nothing is loaded yet.
struct RunOptions {
    bool help = false;
    std::filesystem::path levels;              // the level set's folder
    std::optional<int> levelNumber = 1;        // a level of the set by number, or
    std::filesystem::path levelFile;           // with no number, a level file
    std::optional<std::filesystem::path> script, out;
    ScenarioSetup setup;                       // seed, menu start, stop condition and limit
};

// The options after "run", or an error naming the option and the value it refused.
std::optional<RunOptions> ParseRunOptions(std::span<const std::string_view> args, const std::filesystem::path& defaultLevels,
                                          std::string& error);

namespace CLI {
class App;
}
// The options of `tessaroo run` on a CLI11 app, for its parsing and its generated help.
void AddRunOptions(CLI::App& app);

// Empty when `file` can be written (it is created and removed again if it was not there),
// else why not. Outputs are checked before a play so that a long play is not lost at its end.
std::string CheckWritable(const std::filesystem::path& file);
