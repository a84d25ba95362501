#include "app/RunCommand.hpp"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>

#include "board/LevelFile.hpp"
#include "sim/Scenario.hpp"

namespace {

constexpr std::string_view kRunUsage =
    "usage: tessaroo run [--level N|FILE] [--levels DIR] [--seed N] [--script FILE] [--menu]\n"
    "                    [--until end|rest|Ns] [--limit SECONDS] [--out FILE]\n"
    "  plays one level headless from its start button and writes the state as JSON;\n"
    "  with --menu the script starts on the main menu, as a recorded window play does\n"
    "  (docs/scenarios.md describes the options and the script format)\n";

bool ReadFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

template <class T>
bool Number(std::string_view s, T& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

int RunCommand(int argc, char** argv, const std::filesystem::path& defaultLevels) {
    std::filesystem::path levelsDir = defaultLevels;
    std::string level = "1", until = "end";
    std::optional<std::filesystem::path> scriptFile, outFile;
    ScenarioSetup setup;
    auto fail = [](const std::string& message) {
        std::cerr << "tessaroo run: " << message << "\n";
        return 2;
    };
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kRunUsage;
            return 0;
        }
        if (arg == "--menu") {
            setup.fromMenu = true;
            continue;
        }
        if (i + 1 >= argc) return fail(std::string(arg) + " needs a value (or unknown option)");
        const std::string value = argv[++i];
        if (arg == "--level") {
            level = value;
        } else if (arg == "--levels") {
            levelsDir = value;
        } else if (arg == "--seed") {
            if (!Number(value, setup.seed)) return fail("--seed needs a whole number, got '" + value + "'");
        } else if (arg == "--script") {
            scriptFile = value;
        } else if (arg == "--until") {
            until = value;
        } else if (arg == "--limit") {
            if (!Number(value, setup.limit) || setup.limit <= 0)
                return fail("--limit needs a positive number of seconds, got '" + value + "'");
        } else if (arg == "--out") {
            outFile = value;
        } else {
            return fail("unknown option '" + std::string(arg) + "'\n" + std::string(kRunUsage));
        }
    }

    if (until == "end") {
        setup.until = ScenarioSetup::Until::End;
    } else if (until == "rest") {
        setup.until = ScenarioSetup::Until::Rest;
    } else if (until.size() > 1 && until.back() == 's' && Number(std::string_view(until).substr(0, until.size() - 1), setup.seconds) &&
               setup.seconds >= 0) {
        setup.until = ScenarioSetup::Until::Seconds;
    } else {
        return fail("--until takes end, rest or a number of seconds such as 30s, got '" + until + "'");
    }

    int number = 0;
    if (Number(level, number)) {
        const LevelSetResult set = LoadLevelSet(levelsDir / "manifest.json");
        for (const std::string& error : set.errors) std::cerr << "error: " << error << "\n";
        setup.levels = set.levels;
        setup.level = number;
    } else {
        LevelLoadResult loaded = LoadLevelFile(level);
        if (!loaded.profile) {
            std::cerr << "tessaroo run: " << loaded.error << "\n";
            return 1;
        }
        setup.levels = {*loaded.profile};
        setup.level = 1;
    }

    if (scriptFile) {
        std::string text, error;
        if (!ReadFile(*scriptFile, text)) return fail("cannot read the script " + scriptFile->string());
        auto script = ScenarioScript::Parse(text, error);
        if (!script) {
            std::cerr << "tessaroo run: " << scriptFile->string() << ": " << error << "\n";
            return 1;
        }
        setup.script = std::move(*script);
    }

    const ScenarioOutcome outcome = RunScenario(setup);
    const std::string json = outcome.report.dump(2) + "\n";
    if (outFile) {
        std::ofstream out(*outFile, std::ios::binary);
        if (!out || !(out << json)) return fail("cannot write " + outFile->string());
    } else {
        std::cout << json;
    }
    if (!outcome.error.empty()) {
        std::cerr << "tessaroo run: " << outcome.error << "\n";
        return 1;
    }
    return 0;
}
