/*
 * Turns script text into commands and back. Parse cuts the source into lines and words,
 * ParseCommand hands the words to the parser for their verb, and that parser fills in a
 * ScenarioCommand or returns what is wrong; the first error ends the parse. Each layer adds what
 * it knows to the message: Parse the line number, Load the file. The values are held to
 * ScenarioLimits here, so the code that plays them can convert them to cells and frame counts
 * without checking again.
 */
#include "sim/ScenarioScript.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "board/LevelProfile.hpp"

namespace {

// Splits at any run of white space, so tabs and indents do not matter, and the carriage return of
// a Windows line ending is dropped too.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole word must be the number: "12x" is refused because reading stops before its end. A
// minus sign is read, a plus sign is not. A value too large for an int fails as well.
bool ParseInt(const std::string& s, int& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// from_chars also reads "inf" and "nan", which the last test refuses. An exponent is accepted, and
// Number may write one.
bool ParseNumber(const std::string& s, double& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Names go into the JSON report, which holds Unicode text only: the writer's own check decides.
bool IsUtf8(const std::string& s) {
    // dump() throws a type_error on bytes that are not valid UTF-8; only the throw matters, so the
    // text is dropped.
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

std::optional<Side> ParseSide(const std::string& s) {
    if (s == "up") return Side::Top;
    if (s == "down") return Side::Bottom;
    if (s == "left") return Side::Left;
    if (s == "right") return Side::Right;
    return std::nullopt;
}

// The reverse of ParseSide. "?" stands for a side no script can name, and ParseSide would refuse
// it.
const char* SideName(Side s) {
    switch (s) {
        case Side::Top: return "up";
        case Side::Bottom: return "down";
        case Side::Left: return "left";
        case Side::Right: return "right";
        default: return "?";
    }
}

// The shortest text that reads back as the same value: a point's float as a float,
// so 540.1 is written 540.1 and not as its double.
template <class T>
std::string Number(T v) {
    // 32 characters hold the shortest form of any float or double, so the result needs no error
    // check. to_chars writes no end mark, hence the length from result.ptr. The shortest form may
    // have an exponent: a float of 100000 comes out as 1e+05.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, result.ptr);
}

// Reads words 1 and 2 as the command's point. False if they are not one; numbers that read but
// lie out of range get their own message in `outOfRange`, naming them as written.
bool ReadPoint(const std::vector<std::string>& w, bool screen, ScenarioCommand& c, std::string& outOfRange) {
    c.screen = screen;
    double x = 0, y = 0;
    // Words 1 and 2 are read unchecked, so callers test the word count first.
    if (!ParseNumber(w[1], x) || !ParseNumber(w[2], y)) return false;
    // A cell must be a whole number: 3.0 passes and 3.5 does not. `outOfRange` stays empty here,
    // so the caller gives its usage message.
    if (!screen && (x != std::floor(x) || y != std::floor(y))) return false;
    // A cell lies inside the largest board; a screen point near the screen.
    auto inRange = [screen](double v) {
        // Screen points may be negative and may lie exactly on the bound; cells run from 0 to one
        // below maxSize.
        return screen ? std::abs(v) <= ScenarioLimits::farthestPoint : v >= 0 && v < LevelProfile::maxSize;
    };
    if (!inRange(x) || !inRange(y)) {
        outOfRange = screen ? "the point " + w[1] + " " + w[2] + " is more than " +
                                  std::to_string(static_cast<int>(ScenarioLimits::farthestPoint)) +
                                  " pixels from the origin"
                            : "cell " + w[1] + " " + w[2] + " is outside every board (cells run from 0 to " +
                                  std::to_string(LevelProfile::maxSize - 1) + ")";
        return false;
    }
    // Set only once both numbers have passed, so hasPoint means a point in range. Whole cells this
    // small are exact in a float, and the player can cast them back to int.
    c.x = static_cast<float>(x);
    c.y = static_cast<float>(y);
    c.hasPoint = true;
    return true;
}

// The parsers of each kind of line: what is wrong with it, or nothing with `c` filled in.
std::string ParsePointer(const std::vector<std::string>& w, ScenarioCommand& c) {
    const std::string& verb = w[0];
    std::string outOfRange;
    // A range message, when there is one, says more than the usage text and takes its place.
    auto pointFail = [&](const std::string& what) { return outOfRange.empty() ? what : outOfRange; };
    if (verb == "press" || verb == "move" || verb == "press-at" || verb == "move-at") {
        // The "-at" ending alone decides between screen pixels and cells.
        const bool screen = verb.ends_with("-at");
        if (w.size() != 3 || !ReadPoint(w, screen, c, outOfRange))
            return pointFail("'" + verb + "' takes " + (screen ? "a screen point in pixels: x y" : "a cell: x y"));
        c.kind = verb.starts_with("press") ? ScenarioCommand::Kind::Press : ScenarioCommand::Kind::Move;
    } else if (verb == "release" || verb == "release-at") {
        const bool screen = verb == "release-at";
        c.kind = ScenarioCommand::Kind::Release;
        // Three words carry a point. A lone "release" has none and lifts the pointer where it is,
        // but a lone "release-at" is refused.
        if (w.size() == 3) {
            if (!ReadPoint(w, screen, c, outOfRange)) return pointFail("'" + verb + "' takes an optional point: x y");
        } else if (w.size() != 1 || screen) {
            return screen ? "'release-at' takes a screen point: x y" : "'release' takes an optional cell: x y";
        }
    } else {  // swap
        // ParseCommand sends only the pointer verbs here, so what is left is a swap. Whether the
        // cell it drags to is on the board is not known until the play, so a swap over the edge
        // passes here and fails there.
        if (w.size() != 4 || !ReadPoint(w, false, c, outOfRange))
            return pointFail("'swap' takes a cell and a side: x y up|down|left|right");
        const auto side = ParseSide(w[3]);
        if (!side) return "unknown side '" + w[3] + "' (expected up, down, left or right)";
        c.kind = ScenarioCommand::Kind::Swap;
        c.side = *side;
    }
    return {};
}

std::string ParseNamed(const std::vector<std::string>& w, ScenarioCommand& c) {
    const std::string& verb = w[0];
    // Words are split at white space, so a name cannot contain a space; "click Play Button" has
    // three words and is refused.
    if (w.size() != 2) return "'" + verb + "' takes one name";
    // The last case takes whatever is left, so a new named verb needs its own branch here as well
    // as in ParseCommand.
    c.kind = verb == "click"  ? ScenarioCommand::Kind::Click
             : verb == "key"  ? ScenarioCommand::Kind::Key
             : verb == "mark" ? ScenarioCommand::Kind::Mark
                              : ScenarioCommand::Kind::Screenshot;
    c.text = w[1];
    // The length is in bytes, so a name with accented letters reaches the bound with fewer
    // characters.
    if (c.text.size() > ScenarioLimits::longestName)
        return "the name is " + std::to_string(c.text.size()) + " bytes long (at most " +
               std::to_string(ScenarioLimits::longestName) + ")";
    if (!IsUtf8(c.text)) return "the name is not UTF-8 text";
    // Checked here because the player's KeyNamed takes any other name for F3.
    if (c.kind == ScenarioCommand::Kind::Key && c.text != "escape" && c.text != "f1" && c.text != "f3")
        return "unknown key '" + c.text + "' (expected escape, f1 or f3)";
    return {};
}

std::string ParseWait(const std::vector<std::string>& w, ScenarioCommand& c) {
    if (w.size() != 2) return "'wait' takes frames (wait 30) or seconds (wait 1.5s)";
    // The ending picks the unit: "1.5s" is read as 1.5 seconds and "30" as frames. A lone "s"
    // leaves an empty number, which ParseNumber refuses.
    if (w[1].ends_with('s')) {
        double s = 0;
        if (!ParseNumber(w[1].substr(0, w[1].size() - 1), s) || s < 0) return "'" + w[1] + "' is not a number of seconds";
        if (s > ScenarioLimits::longestWaitSeconds)
            return "'" + w[1] + "' is longer than the longest wait, " +
                   std::to_string(static_cast<int>(ScenarioLimits::longestWaitSeconds)) + "s";
        c.kind = ScenarioCommand::Kind::WaitSeconds;
        c.seconds = s;
        return {};
    }
    int n = 0;
    // Digits that overflow an int are a wait too long, not a malformed one.
    const bool digits = !w[1].empty() && w[1].find_first_not_of("0123456789") == std::string::npos;
    // "99999999999" does not fit an int but is all digits, so it is reported as too long, as is
    // 5184001, one frame over a day.
    if (digits && (!ParseInt(w[1], n) || n > ScenarioLimits::longestWaitFrames))
        return "'" + w[1] + "' is longer than the longest wait, " + std::to_string(ScenarioLimits::longestWaitFrames) +
               " frames";
    // Words that are not all digits come to this test: "-5" reads as a number but is negative, and
    // "3x" does not read at all.
    if (!ParseInt(w[1], n) || n < 0) return "'" + w[1] + "' is not a number of frames";
    c.kind = ScenarioCommand::Kind::WaitFrames;
    c.frames = n;
    return {};
}

std::string ParseCommand(const std::vector<std::string>& w, ScenarioCommand& c) {
    const std::string& verb = w[0];
    if (verb == "press" || verb == "move" || verb == "press-at" || verb == "move-at" || verb == "release" ||
        verb == "release-at" || verb == "swap")
        return ParsePointer(w, c);
    if (verb == "click" || verb == "key" || verb == "mark" || verb == "screenshot") return ParseNamed(w, c);
    if (verb == "wait") return ParseWait(w, c);
    if (verb == "rest") {
        c.kind = ScenarioCommand::Kind::Rest;
        return w.size() == 1 ? std::string() : "'rest' takes nothing";
    }
    if (verb == "play") {
        c.kind = ScenarioCommand::Kind::Play;
        // With no number `frames` stays 0, which means to the end of the level. That is why an
        // explicit 0 is refused.
        if (w.size() > 2 ||
            (w.size() == 2 && (!ParseInt(w[1], c.frames) || c.frames < 1 || c.frames > ScenarioLimits::mostSwaps)))
            return "'play' takes nothing (to the end of the level) or a number of swaps from 1 to " +
                   std::to_string(ScenarioLimits::mostSwaps);
        return {};
    }
    return "unknown command '" + verb + "'";
}

}  // namespace

// Empty source, or source with only comments, gives a script with no commands and is no error.
// `error` is written only on failure.
std::optional<ScenarioScript> ScenarioScript::Parse(std::string_view source, std::string& error) {
    ScenarioScript script;
    int lineNumber = 0;
    size_t start = 0;
    while (start <= source.size()) {
        // With no further newline find gives npos, which min turns into the end of the source, so
        // a last line without a newline is read too.
        const size_t end = std::min(source.find('\n', start), source.size());
        std::string_view line = source.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Cut at the first '#' wherever it stands, so a name cannot contain one.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string> w = Words(line);
        if (w.empty()) {
            if (end == source.size()) break;
            continue;
        }
        ScenarioCommand c;
        // Blank and comment lines are counted as well, so the number matches the one an editor
        // shows.
        c.line = lineNumber;
        if (const std::string what = ParseCommand(w, c); !what.empty()) {
            error = "script line " + std::to_string(lineNumber) + ": " + what;
            return std::nullopt;
        }
        script.commands.push_back(std::move(c));
        if (end == source.size()) break;
    }
    return script;
}

// 1.5 s is 90 frames and 0.01 s rounds from 0.6 to 1, while 0.005 s rounds from 0.3 to none. The
// longest wait is 5184000 frames, which fits an int. Commands that are not waits give 0.
int WaitFrames(const ScenarioCommand& c) {
    if (c.kind == ScenarioCommand::Kind::WaitFrames) return c.frames;
    // A command built in code has not met the parser's bounds: NaN and negatives are no wait.
    if (c.kind == ScenarioCommand::Kind::WaitSeconds && c.seconds > 0)
        return static_cast<int>(std::lround(std::min(c.seconds, ScenarioLimits::longestWaitSeconds) * 60.0));
    return 0;
}

std::optional<ScenarioScript> ScenarioScript::Load(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // On some systems a folder opens like a file and fails only when read, so it is refused by
    // name first. With `ec` a missing file does not throw here; it fails to open below.
    if (std::filesystem::is_directory(file, ec)) {
        error = "cannot read the script " + file.string() + ": it is a folder";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
    if (!in || in.bad()) {
        error = "cannot read the script " + file.string();
        return std::nullopt;
    }
    auto script = Parse(text, error);
    if (!script) error = file.string() + ": " + error;
    return script;
}

std::string ScenarioScript::Write() const {
    std::string out;
    for (const ScenarioCommand& c : commands) {
        // Empty without a point, so a plain "release" is written back as one word and not as a
        // release at 0 0.
        const std::string at = c.hasPoint ? " " + Number(c.x) + " " + Number(c.y) : "";
        switch (c.kind) {
            case ScenarioCommand::Kind::Press: out += (c.screen ? "press-at" : "press") + at; break;
            case ScenarioCommand::Kind::Move: out += (c.screen ? "move-at" : "move") + at; break;
            case ScenarioCommand::Kind::Release: out += (c.screen ? "release-at" : "release") + at; break;
            case ScenarioCommand::Kind::Swap: out += "swap" + at + " " + SideName(c.side); break;
            case ScenarioCommand::Kind::Click: out += "click " + c.text; break;
            case ScenarioCommand::Kind::Key: out += "key " + c.text; break;
            case ScenarioCommand::Kind::WaitFrames: out += "wait " + std::to_string(c.frames); break;
            case ScenarioCommand::Kind::WaitSeconds: out += "wait " + Number(c.seconds) + "s"; break;
            case ScenarioCommand::Kind::Rest: out += "rest"; break;
            case ScenarioCommand::Kind::Mark: out += "mark " + c.text; break;
            case ScenarioCommand::Kind::Screenshot: out += "screenshot " + c.text; break;
            // A count of 0 is written as a bare "play", since the parser refuses "play 0".
            case ScenarioCommand::Kind::Play: out += c.frames > 0 ? "play " + std::to_string(c.frames) : "play"; break;
        }
        out += "\n";
    }
    return out;
}
