#include <charconv>
#include <chrono>
#include <random>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/ContactSheet.hpp"
#include "app/PaymentServices.hpp"
#include "app/Settings.hpp"
#include "app/RunCommand.hpp"
#include "app/Window.hpp"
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
#define TESSAROO_LEVELS_DIR "levels"
#endif

namespace {

struct Options {
    std::filesystem::path levels = TESSAROO_LEVELS_DIR;
    std::optional<uint32_t> seed;
    std::optional<std::filesystem::path> data;  // the preference store's folder
    std::optional<std::filesystem::path> settings;  // the settings file; default: settings.json in the data folder
    bool developerKeys = false;
    WebViewChoice webView = WebViewChoice::Automatic;
    bool help = false;
    bool version = false;
    bool list = false;
    WindowRun window;
};

constexpr std::string_view usage =
    "usage: tessaroo [--levels DIR] [--seed N] [--data DIR] [--frames N [--screenshot FILE.png]]\n"
    "                [--script FILE [--report FILE.json] [--fast]] [--record FILE] [--stats]\n"
    "                [--settings FILE] [--web-view auto|webkit|browser] [--dev]\n"
    "       tessaroo --list | --help | --version\n"
    "       tessaroo run ...   play one level headless and print its state (tessaroo run --help)\n"
    "       tessaroo contact-sheet FILE.png [--cell PIXELS] [--threads N]   draw every picture in one grid\n"
    "       tessaroo payment-sandbox [--port N] [--tls] ...   a local payment service (tessaroo payment-sandbox --help)\n"
    "  --levels DIR  folder with manifest.json and the level files (default " TESSAROO_LEVELS_DIR ")\n"
    "  --seed N      seed the random generator (0 to 4294967295) for a repeatable run\n"
    "  --data DIR    folder for saved progress and settings\n"
    "  --settings FILE  settings (JSON): the payment service and ad units (docs/payments.md);\n"
    "                default DIR/settings.json if it exists; without a payment service the game\n"
    "                buys coins from a local sandbox, and no real money is taken\n"
    "  --web-view W  where the payment page shows: webkit (a window of its own), browser (the\n"
    "                system's), or auto (webkit where it can start)\n"
    "  --dev         developer keys: F1 clears every saved value; a payment test service may be used\n"
    "  --frames N    close the window after N frames\n"
    "  --screenshot FILE.png  write the last of those frames to a PNG file\n"
    "  --script FILE play a script of presses, drags, clicks and keys through real SDL events\n"
    "                (docs/scenarios.md; also 'screenshot FILE.png'); the window closes at its end\n"
    "  --report FILE.json  the script's marks and its final state\n"
    "  --fast        with --script: frames follow each other without waiting\n"
    "  --record FILE write your input as a script that 'tessaroo run --menu' plays back\n"
    "  --stats       print the first frame's time, frame-time percentiles and peak memory on exit\n"
    "  --list        check the level set and print one line per level, without a window\n"
    "  --help        show this text\n"
    "  --version     show the version\n";

// Returns an error message, or nothing when the command line is fine.
std::optional<std::string> Parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--fast") {
            options.window.fast = true;
        } else if (arg == "--stats") {
            options.window.stats = true;
        } else if (arg == "--dev") {
            options.developerKeys = true;
        } else if (arg == "--settings" || arg == "--web-view") {
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            const std::string_view value = argv[++i];
            if (arg == "--settings") {
                options.settings = std::filesystem::path(value);
            } else if (value == "auto") {
                options.webView = WebViewChoice::Automatic;
            } else if (value == "webkit") {
                options.webView = WebViewChoice::WebKit;
            } else if (value == "browser") {
                options.webView = WebViewChoice::Browser;
            } else {
                return "--web-view takes auto, webkit or browser, got '" + std::string(value) + "'";
            }
        } else if (arg == "--script" || arg == "--report" || arg == "--record") {
            if (i + 1 >= argc) return std::string(arg) + " needs a file";
            const std::filesystem::path file = argv[++i];
            (arg == "--script" ? options.window.script : arg == "--report" ? options.window.report : options.window.record) = file;
        } else if (arg == "--levels" || arg == "--seed" || arg == "--data" || arg == "--frames" || arg == "--screenshot") {
            if (i + 1 >= argc) return std::string(arg) + " needs a value";
            const std::string_view value = argv[++i];
            if (arg == "--levels") {
                options.levels = value;
            } else if (arg == "--data") {
                options.data = std::filesystem::path(value);
            } else if (arg == "--screenshot") {
                options.window.screenshot = std::filesystem::path(value);
            } else if (arg == "--frames") {
                int frames = 0;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), frames);
                if (ec != std::errc() || end != value.data() + value.size() || frames < 1)
                    return "--frames needs a whole number of at least 1, got '" + std::string(value) + "'";
                options.window.frames = frames;
            } else {
                uint32_t seed = 0;
                const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
                if (ec != std::errc() || end != value.data() + value.size())
                    return "--seed needs a whole number from 0 to 4294967295, got '" + std::string(value) + "'";
                options.seed = seed;
            }
        } else {
            return "unknown option '" + std::string(arg) + "'";
        }
    }
    if (options.window.screenshot && !options.window.frames) return "--screenshot needs --frames N";
    if (options.window.report && !options.window.script) return "--report needs --script FILE";
    return std::nullopt;
}

std::string Summary(const LevelProfile& p) {
    std::string line = "level " + std::to_string(p.level) + ": " + std::to_string(p.width) + "x" +
                       std::to_string(p.height) + ", goal " + ToString(p.target);
    switch (p.target) {
        case FieldTarget::Score: line += " " + std::to_string(p.firstStarScore); break;
        case FieldTarget::SugarDrop: line += " " + std::to_string(p.targetSugarDropsCount); break;
        case FieldTarget::Color:
            for (size_t i = 0; i < p.countOfEachTargetCount.size(); ++i)
                line += (i == 0 ? " " : "/") + std::to_string(p.countOfEachTargetCount[i]);
            break;
        case FieldTarget::Jelly:
        case FieldTarget::Block: break;
    }
    line += ", limit ";
    line += ToString(p.limitation);
    line += p.limitation == Limitation::Time ? " " + std::to_string(p.duraction) + "s"
                                             : " " + std::to_string(p.moveCount);
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    if (argc > 1 && std::string_view(argv[1]) == "run") return RunCommand(argc - 2, argv + 2, TESSAROO_LEVELS_DIR);
    if (argc > 1 && std::string_view(argv[1]) == "contact-sheet") return ContactSheetCommand(argc - 2, argv + 2);
    if (argc > 1 && std::string_view(argv[1]) == "payment-sandbox") return PaymentSandboxCommand(argc - 1, argv + 1);
    Options options;
    if (const auto error = Parse(argc, argv, options)) {
        std::cerr << "tessaroo: " << *error << "\n" << usage;
        return 2;
    }
    if (options.help) {
        std::cout << usage;
        return 0;
    }
    if (options.version) {
        std::cout << "tessaroo " << TESSAROO_VERSION << "\n";
        return 0;
    }
    options.window.started = started;
    // A recording names its seed, so that it can be played back.
    if (!options.seed && options.window.record) options.seed = std::random_device{}();
    if (options.seed)
        engine::Random::Seed(*options.seed);
    else
        engine::Random::SeedFromOS();
    options.window.seed = options.seed.value_or(0);

    // Saved progress and settings; a damaged store is moved aside and reported by the store itself.
    const std::filesystem::path dataFolder = options.data ? *options.data : engine::UserDataFolder("tessaroo");
    // One game per data folder, taken before the store opens and held to the end.
    std::optional<engine::DataFolderLock> folderLock;
    std::string lockError;
    switch (engine::DataFolderLock::Acquire(dataFolder, folderLock, lockError)) {
        case engine::DataFolderLock::Outcome::Held: break;
        case engine::DataFolderLock::Outcome::HeldElsewhere:
            std::cerr << "tessaroo: the game is already running with the data folder '" << dataFolder.string()
                      << "'; close it first, or start this one with --data DIR\n";
            return 1;
        case engine::DataFolderLock::Outcome::Unavailable:
            // Such a folder cannot be saved to either; the store says so to the player.
            std::cerr << "tessaroo: warning: " << lockError << "; another game on this folder is not kept out\n";
            break;
    }
    engine::SqlitePreferences preferences(dataFolder / "preferences.sqlite3");

    const LevelSetResult set = LoadLevelSet(options.levels / "manifest.json");
    if (options.list) {
        for (const LevelProfile& level : set.levels) std::cout << Summary(level) << "\n";
        for (const std::string& error : set.errors) std::cerr << "error: " << error << "\n";
        return set.errors.empty() ? 0 : 1;
    }
    for (const std::string& error : set.errors) std::cerr << "error: " << error << "\n";
    if (!set.errors.empty()) return 1;

    std::string error;
    const std::optional<SettingsFile> settings =
        ReadSettings(options.settings ? *options.settings : dataFolder / "settings.json", options.settings.has_value(), error);
    if (!settings) {
        std::cerr << "tessaroo: " << error << "\n";
        return 2;
    }
    options.window.ads = AdUnitConfig::FromJson(settings->Section("ads"), error);
    if (!error.empty()) {
        std::cerr << "tessaroo: " << (settings->file ? settings->file->string() + ": " : "") << error << "\n";
        return 2;
    }
    PaymentServices::Options payment;
    payment.dataFolder = dataFolder;
    payment.developerKeys = options.developerKeys;
    payment.webView = options.webView;
    payment.appVersion = TESSAROO_VERSION;
    // Quitting from the device goes through the window's own quit, which the window sets up.
    payment.quit = [] {};
    std::unique_ptr<PaymentServices> payments = PaymentServices::Start(*settings, payment, error);
    if (!payments) {
        std::cerr << "tessaroo: " << error << "\n";
        return 2;
    }
    options.window.payments = payments.get();
    options.window.dataFolder = dataFolder.string();
    return RunWindow(set.levels, preferences, options.window);
}
