/*
 * Turns the text of a level file into a checked LevelProfile. ParseJson builds the JSON tree,
 * ReadProfile lets a Reader store each member that is present into a default profile, and checks
 * across members follow once everything is read. The first fault found ends the read by exception;
 * ParseLevel and LoadLevelFile turn it into an error text, so their result holds either a profile
 * or an error.
 */
#include "board/LevelRead.hpp"

#include <algorithm>
#include <climits>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <variant>

#include "board/LevelFile.hpp"
#include "board/LevelMembers.hpp"

namespace fs = std::filesystem;

namespace levelfile {

namespace {

int ReadInt(const Json& v, const std::string& where, int64_t min, int64_t max) {
    // A number written with a fraction or exponent, such as 3.0, is a floating-point value to the
    // JSON library and is refused here.
    if (!v.is_number_integer()) Fail(where, "must be a whole number, got " + Describe(v));
    int64_t n;
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        // Values above INT64_MAX are clamped, because a plain cast could wrap to a negative
        // number. The clamped value still exceeds every int limit, so the range test below refuses
        // it.
        n = u > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(u);
    } else {
        n = v.get<int64_t>();
    }
    if (n < min || n > max) {
        if (min == 0 && max == INT_MAX) Fail(where, "must not be negative, got " + std::to_string(n));
        Fail(where, "must be between " + std::to_string(min) + " and " + std::to_string(max) + ", got " +
                        std::to_string(n));
    }
    return static_cast<int>(n);
}

// Relies on width, height and the slot layer being in the profile already, which the reading order
// by kind ensures.
CellRef ReadCell(const Json& v, const std::string& where, const LevelProfile& p) {
    if (!v.is_array() || v.size() != 2) Fail(where, "must be [x, row], got " + Describe(v));
    // The full int range is allowed here so that a coordinate such as -1 or 40 gets the message
    // about the board's size below.
    const int x = ReadInt(v[0], where + "[0]", INT_MIN, INT_MAX);
    const int row = ReadInt(v[1], where + "[1]", INT_MIN, INT_MAX);
    // This has to come before GetSlot, which checks only the array: on a 9-wide board (10, 0) is a
    // valid entry but no cell of the level.
    if (x < 0 || row < 0 || x >= p.width || row >= p.height)
        Fail(where, "cell " + CellName(x, row) + " is outside the " + std::to_string(p.width) + "x" +
                        std::to_string(p.height) + " board");
    if (!p.GetSlot(x, row)) Fail(where, "cell " + CellName(x, row) + " is missing (slot '.')");
    return {x, row};
}

std::vector<Teleport> ReadTeleports(const Json& links, const std::string& name, LevelProfile& p) {
    if (!links.is_array())
        Fail(name, "must be an array of {\"from\": [x, row], \"to\": [x, row]} links, got " + Describe(links));
    // Holds link number + 1 for each source cell, so 0 means no link yet and the message below
    // subtracts 1 again.
    std::vector<size_t> linkOf(LevelProfile::cellCount, 0);
    std::vector<Teleport> teleports;
    for (size_t i = 0; i < links.size(); ++i) {
        const Json& link = links[i];
        const std::string where = name + "[" + std::to_string(i) + "]";
        if (!link.is_object()) Fail(where, "must be an object with \"from\" and \"to\", got " + Describe(link));
        for (const auto& item : link.items())
            if (item.key() != "from" && item.key() != "to") Fail(where, UnknownMember(item.key(), {"from", "to"}));
        if (!link.contains("from")) Fail(where, "has no \"from\"");
        if (!link.contains("to")) Fail(where, "has no \"to\"");
        const CellRef from = ReadCell(link["from"], where + ".from", p);
        const CellRef to = ReadCell(link["to"], where + ".to", p);
        const size_t index = CellIndex(from.x, from.row);
        // A cell can have one way out, as the profile stores a single teleport number per cell.
        // Several links may share a destination.
        if (linkOf[index] != 0)
            Fail(where + ".from", "cell " + CellName(from.x, from.row) + " already leads elsewhere (" + name + "[" +
                                      std::to_string(linkOf[index] - 1) + "])");
        if (from.x == to.x && from.row == to.row) Fail(where, "leads from " + CellName(from.x, from.row) + " to itself");
        linkOf[index] = i + 1;
        // A destination of column 2, row 1 is stored as 1 + 2 + 1 * 12 = 15. Numbers start at 1,
        // leaving 0 for a cell without a teleport.
        p.SetTeleport(from.x, from.row, LevelProfile::TeleportNumber(to.x, to.row));
        teleports.push_back({from, to});
    }
    return teleports;
}

void ReadLayer(const Json& rows, const std::string& name, const CellLayer& layer, LevelProfile& p) {
    if (!rows.is_array())
        Fail(name, "must be an array of " + std::to_string(p.height) + " strings, one per row, got " + Describe(rows));
    // Exact sizes are required for rows and columns alike, which keeps the indexing below in range
    // and leaves no board cell unset.
    if (rows.size() != static_cast<size_t>(p.height))
        Fail(name, "has " + std::to_string(rows.size()) + " rows, the level is " + std::to_string(p.height) +
                       " rows high");
    for (int row = 0; row < p.height; ++row) {
        const Json& text = rows[static_cast<size_t>(row)];
        const std::string where = name + " row " + std::to_string(row);
        if (!text.is_string()) Fail(where, "must be a string, got " + Describe(text));
        const std::string& s = text.get_ref<const std::string&>();
        // The length is in bytes, so a character outside ASCII counts as more than one.
        if (s.size() != static_cast<size_t>(p.width))
            Fail(where, "has " + std::to_string(s.size()) + " characters, the level is " + std::to_string(p.width) +
                            " wide");
        for (int x = 0; x < p.width; ++x) {
            const char c = s[static_cast<size_t>(x)];
            const auto code = std::find_if(layer.codes.begin(), layer.codes.end(),
                                           [c](const Code& k) { return k.code == c; });
            if (code == layer.codes.end())
                Fail(RowColumn(name, row, x), "unknown code " + Printable(c) + " (expected " + layer.expected + ")");
            // In the chip layer, 'S' at row 2, column 3 sets entry 3 + 2 * 12 = 27 to 9. Entries
            // outside the board keep their defaults.
            layer.set(p, CellIndex(x, row), code->value);
        }
    }
}

// A range end as the messages write it: 0 and 1, not 0.000000.
std::string Figure(double d) {
    char buffer[32];
    // to_chars writes the shortest exact form and no terminating zero, so the string is built from
    // the end pointer it returns.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, d).ptr);
}

// Reads one member's value into the profile, by the member's type.
struct Reader {
    // Refers into the parsed JSON and to the caller's profile and list, so a Reader must not
    // outlive the visit it is made for.
    const Json& v;
    const std::string name;
    LevelProfile& p;
    std::vector<Teleport>& teleports;

    void operator()(const WholeNumber& n) const { p.*n.field = ReadInt(v, name, n.min, n.max); }

    void operator()(const Choice& c) const {
        const std::string& text = ReadString(v, name);
        if (!c.read(text, p))
            Fail(name, std::string("unknown ") + c.noun + " " + Quoted(text) + " (expected " + c.expected + ")");
    }

    void operator()(const Portion& f) const {
        const std::string range = Figure(f.min) + " to " + Figure(f.max);
        if (!v.is_number()) Fail(name, "must be a number from " + range + ", got " + Describe(v));
        const double portion = v.get<double>();
        // Written as a negated "inside" test so that a NaN, which fails every comparison, would be
        // refused too.
        if (!(portion >= f.min && portion <= f.max)) Fail(name, "must be from " + range + ", got " + v.dump());
        p.*f.field = static_cast<float>(portion);
    }

    void operator()(const ColourCounts& c) const {
        auto& counts = p.*c.field;
        if (!v.is_array() || v.size() != counts.size())
            Fail(name, "must be an array of six counts, one per level colour, got " + Describe(v) +
                           (v.is_array() ? " of " + std::to_string(v.size()) : ""));
        for (size_t i = 0; i < counts.size(); ++i)
            counts[i] = ReadInt(v[i], name + "[" + std::to_string(i) + "]", c.min, c.max);
    }

    void operator()(const CellLayer& layer) const { ReadLayer(v, name, layer, p); }

    // The links are handed back besides being stored in the profile, because CheckFlow names them
    // by their position in the file.
    void operator()(const TeleportLinks&) const { teleports = ReadTeleports(v, name, p); }
};

}  // namespace

// The result refers into `v` and is valid only as long as that JSON value lives and is unchanged.
const std::string& ReadString(const Json& v, const std::string& where) {
    if (!v.is_string()) Fail(where, "must be a string, got " + Describe(v));
    return v.get_ref<const std::string&>();
}

LevelProfile ReadProfile(const Json& root) {
    if (!root.is_object()) Fail("", "a level must be a JSON object, got " + Describe(root));
    // Unknown names are refused before any value is read, so a misspelt member is reported ahead
    // of a bad value elsewhere.
    const std::vector<std::string_view>& known = MemberNames();
    for (const auto& item : root.items())
        if (std::find(known.begin(), known.end(), item.key()) == known.end()) Fail("", UnknownMember(item.key(), known));

    // Members absent from the file keep the defaults set here.
    LevelProfile p;
    std::vector<Teleport> teleports;
    // The order of members in the file has no effect: "width" is read before "slot", and "slot"
    // before "teleports". The contains test is needed because operator[] on a const object
    // requires the key to exist.
    for (size_t kind = 0; kind < std::variant_size_v<MemberType>; ++kind)
        for (const Member& m : Members())
            if (m.type.index() == kind && root.contains(m.name))
                std::visit(Reader{root[m.name], m.name, p, teleports}, m.type);
    // Walls and blocks are compared with the slot layer, so this must wait until all layers are
    // in.
    CheckPlacement(p);
    CheckFlow(p, teleports);
    return p;
}

Json ParseJson(std::string_view text) {
    // One set of keys per object still open, innermost last. Two sibling objects may therefore
    // both have "from", while a repeat inside one object is caught.
    std::vector<std::set<std::string>> open;
    std::optional<std::string> duplicate;
    const Json::parser_callback_t track = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::key) {
            const auto& key = parsed.get_ref<const std::string&>();
            // The first repeated key is remembered and reported after parsing, so malformed JSON
            // takes precedence over a duplicate.
            if (!open.empty() && !open.back().insert(key).second && !duplicate) duplicate = key;
        } else if (event == Json::parse_event_t::object_end && !open.empty()) {
            open.pop_back();
        }
        // Returning true keeps the value; false would make the parser drop it from the tree.
        return true;
    };
    Json root;
    try {
        root = Json::parse(text.begin(), text.end(), track);
    } catch (const Json::parse_error& e) {
        const std::string what = e.what();
        // Drops the library's own prefix, so the message goes on with the line and column. Without
        // the marker the whole text is kept.
        const std::string marker = "parse error at ";
        const size_t at = what.find(marker);
        Fail("", "malformed JSON at " + (at == std::string::npos ? what : what.substr(at + marker.size())));
    }
    if (duplicate) Fail("", "member " + Quoted(*duplicate) + " appears twice");
    return root;
}

std::optional<std::string> ReadFile(const fs::path& file, std::string& error) {
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined is reported as
    // missing.
    if (!fs::exists(file, ec)) {
        error = file.string() + ": no such file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(file, ec)) {
        error = file.string() + ": not a regular file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // For an empty file this sets failbit on `text`, not on `in`, so an empty string is returned
    // and the parser reports the fault.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        error = file.string() + ": cannot read the file";
        return std::nullopt;
    }
    return text.str();
}

}  // namespace levelfile

LevelLoadResult ParseLevel(std::string_view json, std::string_view sourceName) {
    LevelLoadResult result;
    try {
        result.profile = levelfile::ReadProfile(levelfile::ParseJson(json));
    } catch (const levelfile::LevelError& e) {
        result.error = levelfile::Format(sourceName, e);
    } catch (const std::exception& e) {
        result.error = std::string(sourceName) + ": cannot read the level: " + e.what();
    }
    if (!result.error.empty()) result.profile.reset();
    return result;
}

LevelLoadResult LoadLevelFile(const fs::path& file) {
    LevelLoadResult result;
    const auto text = levelfile::ReadFile(file, result.error);
    // ReadFile has already put its message in result.error, and the profile is still empty.
    if (!text) return result;
    return ParseLevel(*text, file.string());
}
