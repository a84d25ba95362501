/*
 * Starts the program either as a named subcommand with its own arguments or as the game's window.
 * main tries the subcommand table first; when nothing there matches, CLI11 fills one Options
 * value. The window part of that value is then completed in steps (start time, seed, ad units,
 * data folder, payments) before RunWindow receives it. The order carries meaning: the folder lock
 * comes before the preference store, and the settings are read before the payments that start from
 * them. A held folder or a faulty level set ends main with 1; a misplaced command, bad settings or
 * failed payments end it with 2.
 */
#include <chrono>
#include <random>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <limits>

#include <CLI/CLI.hpp>

#include "app/CommandLine.hpp"
#include "app/ContactSheet.hpp"
#include "app/PaymentServices.hpp"
#include "app/Preview.hpp"
#include "app/Settings.hpp"
#include "app/RunCommand.hpp"
#include "app/SimulateCommand.hpp"
#include "app/Window.hpp"
#include "app/editor/Editor.hpp"
#include "board/LevelFile.hpp"
#include "board/LevelProfile.hpp"
#include "platform/DataFolder.hpp"
#include "platform/DataFolderLock.hpp"
#include "platform/Random.hpp"
#include "platform/SqlitePreferences.hpp"
#include "tools/sandbox/SandboxCommand.hpp"

#ifndef TESSAROO_VERSION
#define TESSAROO_VERSION "unknown"
#endif
#ifndef TESSAROO_LEVELS_DIR
// A relative path, so without a build-time value the default depends on the directory the program
// is started from.
#define TESSAROO_LEVELS_DIR "levels"
#endif

namespace {

// What the window's command line can set. CLI11 keeps references to these members while it parses,
// and an option that is not given leaves the default written here.
struct Options {
    std::filesystem::path levels = TESSAROO_LEVELS_DIR;
    // Empty means that no seed was asked for, which differs from a given 0; SeedRandom depends on
    // that difference.
    std::optional<uint32_t> seed;
    std::optional<std::filesystem::path> data;  // the preference store's folder
    std::optional<std::filesystem::path> settings;  // the settings file; default: settings.json in the data folder
    bool developerKeys = false;
    // Set through a callback in AddWindowOptions, because the command line carries a word and not
    // this enum.
    WebViewChoice webView = WebViewChoice::Automatic;
    bool list = false;
    WindowRun window;
};

// `tessaroo preview LEVEL.json OUT.png`.
int PreviewCommand(int argc, char** argv) {
    CLI::App app{"Draws a level's starting board with the game's own pictures to a PNG file, headless.",
                 "tessaroo preview"};
    std::string level, out;
    app.add_option("LEVEL.json", level, "the level file")->required();
    app.add_option("OUT.png", out, "the picture to write")->required();
    try {
        // CLI11 also throws for --help, so the handler below covers more than mistakes;
        // CommandLineExit supplies the exit code for either case.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        return CommandLineExit(app, failure, "tessaroo preview");
    }
    // The returned text is the result: empty means the picture was drawn, anything else is printed
    // and gives exit code 1.
    if (const std::string error = DrawLevelPreview(level, out); !error.empty()) {
        std::cerr << "tessaroo preview: " << error << "\n";
        return 1;
    }
    return 0;
}

// `tessaroo edit FILE.json [--levels DIR]`: a new file inside DIR joins its manifest when saved.
int EditorCommand(int argc, char** argv) {
    CLI::App app{"Opens a level in the level editor: paint the board, see the loader's verdict and the bot's "
                 "win rate as it changes, undo and redo, save.",
                 "tessaroo edit"};
    std::string level;
    std::filesystem::path levels = TESSAROO_LEVELS_DIR;
    // No existence check is attached here, since the name of a level still to be created must get
    // through the parser.
    app.add_option("FILE.json", level, "the level file (a new one if it does not exist)")->required();
    // capture_default_str copies the variable's present value into the help text, so levels must
    // hold its default before this call.
    app.add_option("--levels", levels, "the level folder whose manifest a new file joins")
        ->type_name("DIR")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        return CommandLineExit(app, failure, "tessaroo edit");
    }
    return EditCommand(level, levels);
}

std::string Summary(const LevelProfile& p) {
    std::string line = "level " + std::to_string(p.level) + ": " + std::to_string(p.width) + "x" +
                       std::to_string(p.height) + ", goal " + ToString(p.target);
    // The number after the goal depends on its kind: a score, a drop count, or one count per
    // colour. Jelly and Block add no number. Without a default branch, compilers that check enum
    // switches can point here when a goal is added.
    switch (p.target) {
        case FieldTarget::Score: line += " " + std::to_string(p.firstStarScore); break;
        case FieldTarget::SugarDrop: line += " " + std::to_string(p.targetSugarDropsCount); break;
        case FieldTarget::Color:
            // Counts are joined by slashes after one leading space: 10, 0 and 5 become " 10/0/5".
            // Zeros are printed too, so the position still tells which colour is meant; an empty
            // list adds nothing.
            for (size_t i = 0; i < p.countOfEachTargetCount.size(); ++i)
                line += (i == 0 ? " " : "/") + std::to_string(p.countOfEachTargetCount[i]);
            break;
        case FieldTarget::Jelly:
        case FieldTarget::Block: break;
    }
    line += ", limit ";
    line += ToString(p.limitation);
    // A timed level shows seconds, such as " 60s"; any other limitation shows the bare move count,
    // such as " 25".
    line += p.limitation == Limitation::Time ? " " + std::to_string(p.duraction) + "s"
                                             : " " + std::to_string(p.moveCount);
    return line;
}

// The subcommands, each with a command line of its own; listed in the game's help.
struct Subcommand {
    const char* name;
    const char* summary;
    // Receives the command's own name as argv[0], and its return value becomes the exit code of
    // the process.
    int (*run)(int argc, char** argv);
};
// Both RunSubcommand and the help listing walk this table, so one new entry makes a command
// runnable and listed. The entry for run needs a lambda because RunCommand takes the levels folder
// as well and expects its arguments without the name: for "tessaroo run a b" the lambda gets 3
// arguments and passes on 2, starting at a.
constexpr Subcommand kSubcommands[] = {
    {"run", "play one level headless and print its state as JSON (tessaroo run --help)",
     [](int argc, char** argv) { return RunCommand(argc - 1, argv + 1, TESSAROO_LEVELS_DIR); }},
    {"simulate", "a bot plays levels many times and reports how hard they are (tessaroo simulate --help)",
     SimulateCommand},
    {"preview", "draw a level's starting board to a PNG file: tessaroo preview LEVEL.json OUT.png", PreviewCommand},
    {"edit", "the level editor, with the bot's difficulty live: tessaroo edit FILE.json [--levels DIR]", EditorCommand},
    {"contact-sheet", "draw every picture in one grid to a PNG file (tessaroo contact-sheet --help)",
     ContactSheetCommand},
    {"payment-sandbox", "a local payment service for development (tessaroo payment-sandbox --help)",
     PaymentSandboxCommand},
};

// A command named first runs on its own command line (argv[0] is its name); nothing when none is named.
std::optional<int> RunSubcommand(int argc, char** argv) {
    // Guards the read of argv[1] below; a start without arguments goes on to the window.
    if (argc <= 1) return std::nullopt;
    for (const Subcommand& sub : kSubcommands)
        if (std::string_view(argv[1]) == sub.name) return sub.run(argc - 1, argv + 1);
    return std::nullopt;
}

// The window's options on a CLI11 app. The subcommands are there for the help: main hands
// each its own arguments before this app parses.
void AddWindowOptions(CLI::App& app, Options& options, std::string& webView) {
    app.set_version_flag("--version", std::string("tessaroo ") + TESSAROO_VERSION, "show the version");
    app.add_option("--levels", options.levels, "folder with manifest.json and the level files")
        ->type_name("DIR")
        ->capture_default_str();
    // The target is a 32-bit unsigned number, so 4294967296 or -1 is refused as a parse error
    // instead of wrapping round.
    app.add_option("--seed", options.seed, "seed the random generator (0 to 4294967295) for a repeatable run")
        ->type_name("N");
    app.add_option("--data", options.data, "folder for saved progress and settings")->type_name("DIR");
    app.add_option("--settings", options.settings,
                   "settings (JSON): the payment service and ad units (docs/payments.md); default DIR/settings.json "
                   "if it exists; without a payment service the game buys coins from a local sandbox, and no real "
                   "money is taken")
        ->type_name("FILE");
    app.add_option("--web-view", webView,
                   "where the payment page shows: webkit (a window of its own), browser (the system's), or auto "
                   "(webkit where it can start)")
        ->type_name("auto|webkit|browser")
        ->check(CLI::IsMember({"auto", "webkit", "browser"}))
        ->each([&options](const std::string& v) {
            // The check above lets three words through, so the last branch stands for "auto". The
            // callback runs during parsing and holds options by reference; without the option it
            // does not run and the member's default stays.
            options.webView = v == "webkit"    ? WebViewChoice::WebKit
                              : v == "browser" ? WebViewChoice::Browser
                                               : WebViewChoice::Automatic;
        });
    app.add_flag("--dev", options.developerKeys,
                 "developer keys: F1 clears every saved value; a payment test service may be used");
    // The pointer is kept so that --screenshot can require this option: without a frame limit
    // there is no last frame to write. Zero is refused by the range.
    auto* frames = app.add_option("--frames", options.window.frames, "close the window after N frames")
                       ->type_name("N")
                       ->check(CLI::Range(1, std::numeric_limits<int>::max()));
    app.add_option("--screenshot", options.window.screenshot, "write the last of those frames to a PNG file")
        ->type_name("FILE.png")
        ->needs(frames);
    auto* script = app.add_option("--script", options.window.script,
                                  "play a script of presses, drags, clicks and keys through real SDL events "
                                  "(docs/scenarios.md; also 'screenshot FILE.png'); the window closes at its end")
                       ->type_name("FILE");
    app.add_option("--report", options.window.report, "the script's marks and its final state")
        ->type_name("FILE.json")
        ->needs(script);
    app.add_flag("--fast", options.window.fast, "with --script: frames follow each other without waiting");
    app.add_option("--record", options.window.record,
                   "write your input as a script that 'tessaroo run --menu' plays back")
        ->type_name("FILE");
    app.add_flag("--stats", options.window.stats,
                 "print the first frame's time, frame-time percentiles and peak memory on exit");
    app.add_flag("--list", options.list, "check the level set and print one line per level, without a window");
    // prefix_command makes CLI11 stop at the command's name and leave the rest unparsed. Otherwise
    // "tessaroo --dev run --menu" would fail on an unknown option before main could explain the
    // right order.
    for (const Subcommand& sub : kSubcommands) app.add_subcommand(sub.name, sub.summary)->prefix_command();
}

void SeedRandom(Options& options) {
    // A recording names its seed, so that it can be played back.
    if (!options.seed && options.window.record) options.seed = std::random_device{}();
    // Tests whether a seed is present, not its value, so --seed 0 is a repeatable run as well.
    if (options.seed)
        engine::Random::Seed(*options.seed);
    else
        engine::Random::SeedFromOS();
    // With --seed 7 this is 7, and with --record alone it is the number drawn above. With neither
    // it is 0, which then does not tell how the generator was seeded.
    options.window.seed = options.seed.value_or(0);
}

// One game per data folder, taken before the store opens and held to the end; false when another game holds it.
bool LockDataFolder(const std::filesystem::path& dataFolder, std::optional<engine::DataFolderLock>& folderLock) {
    std::string lockError;
    // A successful lock is placed in the caller's folderLock, so it lasts as long as that
    // variable. Just one outcome stops the start; an unavailable lock is reported and the game
    // goes on without it.
    switch (engine::DataFolderLock::Acquire(dataFolder, folderLock, lockError)) {
        case engine::DataFolderLock::Outcome::Held: break;
        case engine::DataFolderLock::Outcome::HeldElsewhere:
            std::cerr << "tessaroo: the game is already running with the data folder '" << dataFolder.string()
                      << "'; close it first, or start this one with --data DIR\n";
            return false;
        case engine::DataFolderLock::Outcome::Unavailable:
            // Such a folder cannot be saved to either; the store says so to the player.
            std::cerr << "tessaroo: warning: " << lockError << "; another game on this folder is not kept out\n";
            break;
    }
    return true;
}

// The settings file, and the ad units from it into the window's run; nothing (reported) when it is bad.
std::optional<SettingsFile> ReadWindowSettings(Options& options, const std::filesystem::path& dataFolder) {
    std::string error;
    // The second argument tells ReadSettings whether the player named the file, because the
    // default settings.json is allowed to be absent.
    std::optional<SettingsFile> settings =
        ReadSettings(options.settings ? *options.settings : dataFolder / "settings.json", options.settings.has_value(), error);
    if (!settings) {
        std::cerr << "tessaroo: " << error << "\n";
        return std::nullopt;
    }
    // A bad section is reported through error and not through the returned value, hence the check
    // after the assignment.
    options.window.ads = AdUnitConfig::FromJson(settings->Section("ads"), error);
    if (!error.empty()) {
        // The file name is put in front when there is one; settings can exist without a file
        // behind them.
        std::cerr << "tessaroo: " << (settings->file ? settings->file->string() + ": " : "") << error << "\n";
        return std::nullopt;
    }
    return settings;
}

std::unique_ptr<PaymentServices> StartPayments(const Options& options, const SettingsFile& settings,
                                               const std::filesystem::path& dataFolder) {
    std::string error;
    PaymentServices::Options payment;
    payment.dataFolder = dataFolder;
    payment.developerKeys = options.developerKeys;
    payment.webView = options.webView;
    payment.appVersion = TESSAROO_VERSION;
    // Quitting from the device goes through the window's own quit, which the window sets up.
    payment.quit = [] {};
    // Null means failure, with the reason in error. The caller owns the result and must keep it
    // while the window uses it.
    std::unique_ptr<PaymentServices> payments = PaymentServices::Start(settings, payment, error);
    if (!payments) std::cerr << "tessaroo: " << error << "\n";
    return payments;
}

}  // namespace

int main(int argc, char** argv) {
    // Read before any other work, so that the time counted from it includes parsing, locking and
    // loading the levels.
    const auto started = std::chrono::steady_clock::now();
    if (const std::optional<int> code = RunSubcommand(argc, argv)) return *code;
    Options options;
    CLI::App app{"Tessaroo, a match-three puzzle game: opens the game's window, or runs one of the commands below.",
                 "tessaroo"};
    // Lives here beside options because app writes to both during parse, after AddWindowOptions
    // has returned.
    std::string webView;
    AddWindowOptions(app, options, webView);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& failure) {
        return CommandLineExit(app, failure, "tessaroo");
    }
    // Options before a command's name are the window's, not the command's.
    for (const CLI::App* sub : app.get_subcommands()) {
        // Reached by a line such as "tessaroo --dev run": argv[1] is --dev, so RunSubcommand found
        // no command, but CLI11 met the name later.
        std::cerr << "tessaroo: '" << sub->get_name() << "' comes first, its options after it (tessaroo "
                  << sub->get_name() << " --help)\n";
        return 2;
    }
    options.window.started = started;
    SeedRandom(options);

    // Saved progress and settings; a damaged store is moved aside and reported by the store itself.
    const std::filesystem::path dataFolder = options.data ? *options.data : engine::UserDataFolder("tessaroo");
    // Declared before preferences, so it is destroyed after it: the folder stays locked until the
    // store has closed.
    std::optional<engine::DataFolderLock> folderLock;
    if (!LockDataFolder(dataFolder, folderLock)) return 1;
    engine::SqlitePreferences preferences(dataFolder / "preferences.sqlite3");

    const LevelSetResult set = LoadLevelSet(options.levels / "manifest.json");
    // Listing prints the levels that loaded even when others failed, then the errors, and returns
    // 1 if there were any. It ends before settings and payments are touched.
    if (options.list) {
        for (const LevelProfile& level : set.levels) std::cout << Summary(level) << "\n";
        for (const std::string& error : set.errors) std::cerr << "error: " << error << "\n";
        return set.errors.empty() ? 0 : 1;
    }
    for (const std::string& error : set.errors) std::cerr << "error: " << error << "\n";
    // One faulty level is enough to keep the window from opening; the errors have been printed by
    // then.
    if (!set.errors.empty()) return 1;

    const std::optional<SettingsFile> settings = ReadWindowSettings(options, dataFolder);
    if (!settings) return 2;
    std::unique_ptr<PaymentServices> payments = StartPayments(options, *settings, dataFolder);
    if (!payments) return 2;
    // A plain pointer: payments keeps ownership in main and outlives the RunWindow call that uses
    // it.
    options.window.payments = payments.get();
    options.window.dataFolder = dataFolder.string();
    return RunWindow(set.levels, preferences, options.window);
}
