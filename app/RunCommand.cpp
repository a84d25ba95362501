#include "app/RunCommand.hpp"

#include <algorithm>
#include <fstream>
#include <limits>

#include <CLI/CLI.hpp>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/CommandLine.hpp"
#include "app/Window.hpp"
#include "board/LevelFile.hpp"
#include "platform/MemoryPreferences.hpp"
#include "sim/RunOptions.hpp"
#include "sim/Scenario.hpp"

namespace {

// The help CLI11 writes from the options ParseRunOptions reads.
std::string RunHelp() {
    CLI::App app{"Plays one level headless from its start button and writes the state as JSON; with --menu the "
                 "script starts on the main menu, as a recorded window play does (docs/scenarios.md describes "
                 "the options and the script format). 'tessaroo run --window LEVEL.json' plays the level in the game's "
                 "window instead, until the player leaves it (tessaroo run --window --help).",
                 "tessaroo run"};
    AddRunOptions(app);
    return app.help();
}

// `tessaroo run --window LEVEL.json`: the level played in the game's window, started from its
// start button, until the player leaves it (the map button of its end popup, or the pause
// menu's) or closes the window. The editor's Play runs it. Progress is kept in memory only,
// so a trial play never touches the player's saves.
int PlayInWindow(int argc, char** argv) {
    CLI::App app{"Plays one level in the game's window, from its start, until the player leaves it or closes the "
                 "window; nothing is saved (the level editor's Play).",
                 "tessaroo run --window"};
    std::string levelFile;
    std::optional<std::filesystem::path> scriptFile;
    std::optional<int> frames;
    bool window = false, fast = false;
    app.add_flag("--window", window, "play in the window")->required();
    app.add_option("LEVEL.json", levelFile, "the level file")->required();
    app.add_option("--script", scriptFile, "input played once the level has started (docs/scenarios.md)")->type_name("FILE");
    app.add_flag("--fast", fast, "with --script: frames follow each other without waiting");
    app.add_option("--frames", frames, "close the window after N frames")
        ->type_name("N")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    try {
        // The arguments after "run", without a program name: CLI11 takes them last first.
        std::vector<std::string> args(argv, argv + argc);
        std::reverse(args.begin(), args.end());
        app.parse(args);
    } catch (const CLI::ParseError& failure) {
        return CommandLineExit(app, failure, "tessaroo run --window");
    }
    LevelLoadResult loaded = LoadLevelFile(levelFile);
    if (!loaded.profile) {
        std::cerr << "tessaroo run: " << loaded.error << "\n";
        return 1;
    }
    // The only level on the map, whatever number its file gives it.
    std::vector<LevelProfile> levels = {*loaded.profile};
    levels[0].level = 1;
    WindowRun run;
    run.trialLevel = true;
    run.title = "Tessaroo: " + std::filesystem::path(levelFile).filename().string();
    run.script = scriptFile;
    run.frames = frames;
    run.fast = fast;
    run.dataFolder = "(a trial play: nothing is saved)";
    engine::MemoryPreferences preferences;
    return RunWindow(levels, preferences, run);
}

}  // namespace

int RunCommand(int argc, char** argv, const std::filesystem::path& defaultLevels) {
    for (int i = 0; i < argc; ++i)
        if (std::string_view(argv[i]) == "--window") return PlayInWindow(argc, argv);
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
