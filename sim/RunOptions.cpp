#include "sim/RunOptions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <system_error>

namespace {

template <class T>
bool Number(std::string_view s, T& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Seconds up to the longest play; NaN and infinities fail. Zero passes only where it may.
bool Seconds(std::string_view s, bool zeroAllowed, double& out) {
    double v = 0;
    if (!Number(s, v) || !std::isfinite(v) || v < 0 || (v == 0 && !zeroAllowed) || v > kLongestPlaySeconds) return false;
    out = v;
    return true;
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
    constexpr std::string_view kValued[] = {"--level", "--levels", "--seed", "--script", "--until", "--limit", "--out"};
    std::string_view until = "end";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return o;
        }
        if (arg == "--menu") {
            o.setup.fromMenu = true;
            continue;
        }
        if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued))
            return fail("unknown option '" + std::string(arg) + "'");
        if (i + 1 >= args.size()) return fail(std::string(arg) + " needs a value");
        const std::string_view value = args[++i];
        const std::string quoted = "'" + std::string(value) + "'";
        if (arg == "--level") {
            // Digits are a level number, however many; anything else names a file.
            if (AllDigits(value)) {
                int n = 0;
                if (!Number(value, n)) return fail("--level " + std::string(value) + " is too large for a level number");
                o.levelNumber = n;
            } else {
                o.levelNumber.reset();
                o.levelFile = value;
            }
        } else if (arg == "--levels") {
            o.levels = value;
        } else if (arg == "--seed") {
            if (!Number(value, o.setup.seed))
                return fail("--seed needs a whole number from 0 to 4294967295, got " + quoted);
        } else if (arg == "--script") {
            o.script = value;
        } else if (arg == "--until") {
            until = value;
        } else if (arg == "--limit") {
            if (!Seconds(value, false, o.setup.limit))
                return fail("--limit needs a number of seconds above 0 and at most " + kLongest + ", got " + quoted);
        } else {
            o.out = value;
        }
    }
    if (until == "end") {
        o.setup.until = ScenarioSetup::Until::End;
    } else if (until == "rest") {
        o.setup.until = ScenarioSetup::Until::Rest;
    } else if (until.size() > 1 && until.back() == 's' && Seconds(until.substr(0, until.size() - 1), true, o.setup.seconds)) {
        o.setup.until = ScenarioSetup::Until::Seconds;
    } else {
        return fail("--until takes end, rest or a number of seconds from 0 to " + kLongest + " such as 30s, got '" +
                    std::string(until) + "'");
    }
    return o;
}

std::string CheckWritable(const std::filesystem::path& file) {
    std::error_code ec;
    const bool existed = std::filesystem::exists(file, ec);
    if (existed && std::filesystem::is_directory(file, ec)) return "cannot write " + file.string() + ": it is a folder";
    // Opened for appending, so a file that is there keeps what it holds until it is written.
    if (!std::ofstream(file, std::ios::binary | std::ios::app)) return "cannot write " + file.string();
    if (!existed) std::filesystem::remove(file, ec);
    return "";
}
