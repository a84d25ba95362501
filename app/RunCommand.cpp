#include "app/RunCommand.hpp"

#include <fstream>

#include <CLI/CLI.hpp>
#include <iostream>
#include <string_view>
#include <vector>

#include "board/LevelFile.hpp"
#include "sim/RunOptions.hpp"
#include "sim/Scenario.hpp"

namespace {

// The help CLI11 writes from the options ParseRunOptions reads.
std::string RunHelp() {
    CLI::App app{"Plays one level headless from its start button and writes the state as JSON; with --menu the "
                 "script starts on the main menu, as a recorded window play does (docs/scenarios.md describes "
                 "the options and the script format).",
                 "tessaroo run"};
    AddRunOptions(app);
    return app.help();
}

}  // namespace

int RunCommand(int argc, char** argv, const std::filesystem::path& defaultLevels) {
    auto fail = [](const std::string& message) {
        std::cerr << "tessaroo run: " << message << "\n";
        return 2;
    };
    const std::vector<std::string_view> args(argv, argv + argc);
    std::string error;
    std::optional<RunOptions> options = ParseRunOptions(args, defaultLevels, error);
    if (!options) return fail(error + (error.starts_with("unknown option") ? "\n" + RunHelp() : ""));
    if (options->help) {
        std::cout << RunHelp();
        return 0;
    }
    // Checked before the play, which may be long, so that its result is not lost.
    if (options->out)
        if (const std::string why = CheckWritable(*options->out); !why.empty()) return fail("--out: " + why);

    ScenarioSetup& setup = options->setup;
    if (options->levelNumber) {
        const LevelSetResult set = LoadLevelSet(options->levels / "manifest.json");
        for (const std::string& e : set.errors) std::cerr << "error: " << e << "\n";
        setup.levels = set.levels;
        setup.level = *options->levelNumber;
    } else {
        LevelLoadResult loaded = LoadLevelFile(options->levelFile);
        if (!loaded.profile) {
            std::cerr << "tessaroo run: " << loaded.error << "\n";
            return 1;
        }
        setup.levels = {*loaded.profile};
        setup.level = 1;
    }

    if (options->script) {
        auto script = ScenarioScript::Load(*options->script, error);
        if (!script) {
            std::cerr << "tessaroo run: " << error << "\n";
            return 1;
        }
        setup.script = std::move(*script);
    }

    const ScenarioOutcome outcome = RunScenario(setup);
    // Text the play stored (a damaged record, say) may not be UTF-8: it is written with
    // replacement characters rather than losing the report.
    const std::string json = outcome.report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (options->out) {
        std::ofstream out(*options->out, std::ios::binary);
        if (!out || !(out << json)) return fail("cannot write " + options->out->string());
    } else {
        std::cout << json;
    }
    if (!outcome.error.empty()) {
        std::cerr << "tessaroo run: " << outcome.error << "\n";
        return 1;
    }
    return 0;
}
