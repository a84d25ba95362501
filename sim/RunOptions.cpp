/*
 * Turns command line arguments into RunOptions, or into an error text for the first thing refused.
 * AddRunOptions declares the options, CLI11 sorts the arguments into them, and ParseRunOptions
 * then fetches each value by name and converts it with the strict helpers, leaving defaults where
 * an option is absent. CheckWritable stands apart and tests an output path without changing what
 * is there.
 */
#include "sim/RunOptions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

namespace {

// The whole text has to be the number: "12x", " 12", "+12" and an empty text fail, as does a value
// too large for T. On failure `out` keeps its value.
template <class T>
bool Number(std::string_view s, T& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Seconds up to the longest play; NaN and infinities fail. Zero passes only where it may.
bool Seconds(std::string_view s, bool zeroAllowed, double& out) {
    // Parsed into a local, so a refused value leaves `out` alone. The finite check is needed
    // because from_chars reads "nan" and "inf" as numbers.
    double v = 0;
    if (!Number(s, v) || !std::isfinite(v) || v < 0 || (v == 0 && !zeroAllowed) || v > kLongestPlaySeconds) return false;
    out = v;
    return true;
}

// A sign or a dot is enough to fail, so "-3" and "3.json" are taken as file names by --level.
bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cast to int because to_string on a double would put six decimals into the messages.
const std::string kLongest = std::to_string(static_cast<int>(kLongestPlaySeconds));

}  // namespace

std::optional<RunOptions> ParseRunOptions(std::span<const std::string_view> args, const std::filesystem::path& defaultLevels,
                                          std::string& error) {
    RunOptions o;
    o.levels = defaultLevels;
    auto fail = [&](const std::string& what) {
        error = what;
        return std::nullopt;
    };
    // CLI11 reads the command line; the values are checked here, so that each refusal names
    // the option and the value it refused.
    CLI::App app;
    AddRunOptions(app);
    // Unknown arguments are collected instead of thrown on, so that the check of remaining() below
    // can word the refusal.
    app.allow_extras();
    // CLI11 takes its vector of arguments last one first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Help wins at once: the values are not looked at, so a bad seed beside it raises no
        // error. This handler and the next must stay ahead of ParseError, their base class.
        o.help = true;
        return o;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--limit: 1 required TEXT missing": the option comes first.
        const std::string what = e.what();
        // Keeps the text before the colon, which turns the message above into "--limit needs a
        // value".
        return fail(what.substr(0, what.find(':')) + " needs a value");
    } catch (const CLI::ParseError& e) {
        return fail(e.what());
    }
    if (const std::vector<std::string> extra = app.remaining(); !extra.empty())
        return fail("unknown option '" + extra.front() + "'");
    auto value = [&](const char* name) -> std::optional<std::string> {
        const CLI::Option* option = app.get_option(name);
        // back() needs at least one result, so an option that was not given returns here and its
        // default stands.
        if (option->count() == 0) return std::nullopt;
        return option->results().back();
    };
    o.setup.fromMenu = app.get_option("--menu")->count() > 0;
    if (const auto level = value("--level")) {
        // Digits are a level number, however many; anything else names a file.
        if (AllDigits(*level)) {
            // Only digits get this far, so Number can fail just by overflow, as with 99999999999.
            int n = 0;
            if (!Number(*level, n)) return fail("--level " + *level + " is too large for a level number");
            o.levelNumber = n;
        } else {
            // Clears the default number, so that a level file is never paired with a level number.
            o.levelNumber.reset();
            o.levelFile = *level;
        }
    }
    if (const auto levels = value("--levels")) o.levels = *levels;
    // The test also stores: a good number goes straight into the setup, and an absent option skips
    // the parse.
    if (const auto seed = value("--seed"); seed && !Number(*seed, o.setup.seed))
        return fail("--seed needs a whole number from 0 to 4294967295, got '" + *seed + "'");
    if (const auto script = value("--script")) o.script = *script;
    if (const auto limit = value("--limit"); limit && !Seconds(*limit, false, o.setup.limit))
        return fail("--limit needs a number of seconds above 0 and at most " + kLongest + ", got '" + *limit + "'");
    if (const auto out = value("--out")) o.out = *out;
    const std::string until = value("--until").value_or("end");
    if (until == "end") {
        o.setup.until = ScenarioSetup::Until::End;
    } else if (until == "rest") {
        // "30s" loses its last letter and parses as 30. The size check keeps a lone "s" out, "0s"
        // is allowed, and "30" without the letter is refused.
        o.setup.until = ScenarioSetup::Until::Rest;
    } else if (until.size() > 1 && until.back() == 's' &&
               Seconds(std::string_view(until).substr(0, until.size() - 1), true, o.setup.seconds)) {
        o.setup.until = ScenarioSetup::Until::Seconds;
    } else {
        return fail("--until takes end, rest or a number of seconds from 0 to " + kLongest + " such as 30s, got '" +
                    until + "'");
    }
    return o;
}

// No variables are bound here. ParseRunOptions looks the options up by these names, and get_option
// throws on a name that was not added, so the two must change together.
void AddRunOptions(CLI::App& app) {
    app.add_option("--level", "a level of the set by number (default 1), or a level file")->type_name("N|FILE");
    app.add_option("--levels", "the level set's folder, with its manifest.json")->type_name("DIR");
    app.add_option("--seed", "seed of the game's random generator, 0 to 4294967295 (default 1)")->type_name("N");
    app.add_option("--script", "a script of presses, drags, clicks and waits (docs/scenarios.md)")->type_name("FILE");
    app.add_flag("--menu")->description("the script starts on the main menu, as a recorded window play does");
    app.add_option("--until", "stop at the level's end, when the board rests, or after N seconds of play (default end)")
        ->type_name("end|rest|Ns");
    app.add_option("--limit", "the longest the play may take, in seconds (default 900)")->type_name("SECONDS");
    app.add_option("--out", "write the state as JSON to FILE instead of standard output")->type_name("FILE");
}

// Gives an empty text when the file can be written, otherwise the reason. The error_code overloads
// keep the filesystem calls from throwing.
std::string CheckWritable(const std::filesystem::path& file) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    if (existed && std::filesystem::is_directory(file, ec)) return "cannot write " + file.string() + ": it is a folder";
    // Opened for appending, so a file that is there keeps what it holds until it is written.
    if (!std::ofstream(file, std::ios::binary | std::ios::app)) return "cannot write " + file.string();
    // The probe creates a missing file, so it is taken away again; one that was there before must
    // stay. The stream is a temporary of the condition above and is already closed.
    if (!existed) std::filesystem::remove(file, ec);
    return "";
}
