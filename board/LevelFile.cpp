/*
 * Turns level JSON into a checked LevelProfile, writes a profile back as JSON, and loads a
 * numbered set of levels from a manifest. Reading goes from text through ParseJson to ReadProfile,
 * which fills the scalars first, then the per-cell layers, then the teleports, because each stage
 * checks itself against the one before. Two more passes then look at the whole board. A problem at
 * any stage throws LevelError through Fail, and ParseLevel or LoadLevelSet turns it into one line
 * of text. Reading and writing share the layer table, so the codes of both directions stay in
 * step.
 */
#include "board/LevelFile.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Longest side of a board and also the row stride of the profile's per-cell arrays, whatever the
// level's own width is.
constexpr int maxSize = LevelProfile::maxSize;

// Thrown only inside this file; the public functions turn it into a message.
struct LevelError {
    std::string where;  // member, element or layer cell; empty for the file as a whole
    std::string what;
};

// Being noreturn, it lets a reader use a value straight after its check, without an else branch.
// The first problem found ends the reading, so a level yields one message at a time.
[[noreturn]] void Fail(std::string where, std::string what) { throw LevelError{std::move(where), std::move(what)}; }

// Builds "source: where: what" and drops the middle part when where is empty, for example "a.json:
// width: must be between ...".
std::string Format(std::string_view source, const LevelError& e) {
    std::string out(source);
    out += ": ";
    if (!e.where.empty()) out += e.where + ": ";
    return out + e.what;
}

// Control characters are escaped so that a message stays on one line.
std::string Quoted(std::string_view s) {
    // A newline (0x0A) comes out as \x0A: the high four bits pick '0' and the low four pick 'A'.
    // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable.
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "'";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Formats as (x, row), the order in which teleport links are written in the file. RowColumn puts
// the row first, because a designer finds a layer cell by its line and then by its place in the
// string.
std::string Cell(int x, int row) { return "(" + std::to_string(x) + ", " + std::to_string(row) + ")"; }

std::string RowColumn(std::string_view layer, int row, int column) {
    return std::string(layer) + " row " + std::to_string(row) + ", column " + std::to_string(column);
}

// Never dumps arrays or objects: messages stay one short line whatever the input.
std::string Describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_float: return v.dump();
        default: return "a number";
    }
}

// For a single byte of a layer row. A byte outside printable ASCII may be just one part of a UTF-8
// character and unreadable alone, so it is shown as a number, such as "byte 0xC3".
std::string Printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) return Quoted(std::string(1, c));
    static const char hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Number of single-character insertions, removals and replacements that turn a into b, ignoring
// case. One table row is kept and overwritten in place. "form" against "from" gives 2, since two
// letters are replaced, and "chipcount" against "chipCount" gives 0.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the value that row[j - 1] had before this pass overwrote it, which the replacement
        // step below still needs.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The three choices are dropping a character of a, inserting one of b, or keeping or
            // replacing the current one. row[j] still holds the previous pass here, while row[j -
            // 1] already holds this one.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Suggests the first known name within two edits, in list order and not by closeness. "wallX" is
// one edit from both wallV and wallH, and gets wallV because that layer is listed earlier.
std::string UnknownMember(std::string_view name, const std::vector<std::string_view>& known) {
    std::string message = "unknown member " + Quoted(name);
    for (std::string_view k : known) {
        if (EditDistance(name, k) <= 2) return message + " (did you mean " + Quoted(k) + "?)";
    }
    return message;
}

// ---- per-cell layers -------------------------------------------------------

struct Code {
    // Compared with a single byte of the row string, so a code has to be one ASCII character.
    char code;
    int value;
};

struct Layer {
    const char* name;
    std::vector<Code> codes;  // the first code listed for a value is the one written
    const char* expected;     // the codes as the error messages list them
    // Both functions take an index from CellIndex and exchange int values, so that bool and int
    // layers can share one table and one pair of read and write loops.
    int (*get)(const LevelProfile&, size_t);
    void (*set)(LevelProfile&, size_t, int);
};

// The member pointer is a template argument, so each instance is a plain function whose address
// fits in Layer. Bool layers travel as 1 and 0.
template <std::array<bool, LevelProfile::cellCount> LevelProfile::*A>
int GetBool(const LevelProfile& p, size_t i) {
    return (p.*A)[i] ? 1 : 0;
}
template <std::array<bool, LevelProfile::cellCount> LevelProfile::*A>
void SetBool(LevelProfile& p, size_t i, int v) {
    (p.*A)[i] = v != 0;
}
template <std::array<int, LevelProfile::cellCount> LevelProfile::*A>
int GetInt(const LevelProfile& p, size_t i) {
    return (p.*A)[i];
}
template <std::array<int, LevelProfile::cellCount> LevelProfile::*A>
void SetInt(LevelProfile& p, size_t i, int v) {
    (p.*A)[i] = v;
}

// The one list of per-cell layers, built on the first call. ReadProfile reads in this order,
// WriteLevel writes in it and KnownMembers takes its names from it, so a new layer needs an entry
// here and nothing else in these functions. Where two codes share a value, order matters: jelly
// lists '.' before '0', so both read as 0 but 0 is written as '.'.
const std::vector<Layer>& Layers() {
    static const std::vector<Layer> layers = {
        {"slot", {{'#', 1}, {'.', 0}}, "'#' cell, '.' no cell", GetBool<&LevelProfile::slot>,
         SetBool<&LevelProfile::slot>},
        {"generator", {{'G', 1}, {'.', 0}}, "'G' generator, '.' none", GetBool<&LevelProfile::generator>,
         SetBool<&LevelProfile::generator>},
        {"sugarDrop", {{'S', 1}, {'.', 0}}, "'S' sugar exit, '.' none", GetBool<&LevelProfile::sugarDrop>,
         SetBool<&LevelProfile::sugarDrop>},
        {"chip",
         {{'?', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}, {'S', 9}, {'-', -1}},
         "'?' random, '1'-'6' colour, 'S' stone, '-' none",
         GetInt<&LevelProfile::chip>,
         SetInt<&LevelProfile::chip>},
        {"jelly",
         {{'.', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'5', 5}, {'6', 6}, {'7', 7}, {'8', 8}, {'9', 9}, {'0', 0}},
         "'.' or '0' none, '1'-'9' layers",
         GetInt<&LevelProfile::jelly>,
         SetInt<&LevelProfile::jelly>},
        {"block",
         {{'.', 0}, {'1', 1}, {'2', 2}, {'3', 3}, {'W', 4}, {'B', 5}},
         "'.' none, '1'-'3' block hits, 'W' weed, 'B' branch",
         GetInt<&LevelProfile::block>,
         SetInt<&LevelProfile::block>},
        {"powerup",
         {{'.', 0}, {'+', 1}, {'o', 2}, {'*', 3}},
         "'.' none, '+' cross bomb, 'o' simple bomb, '*' colour bomb",
         GetInt<&LevelProfile::powerup>,
         SetInt<&LevelProfile::powerup>},
        {"wallV", {{'|', 1}, {'.', 0}}, "'|' wall on the right, '.' none", GetBool<&LevelProfile::wallV>,
         SetBool<&LevelProfile::wallV>},
        {"wallH", {{'_', 1}, {'.', 0}}, "'_' wall below, '.' none", GetBool<&LevelProfile::wallH>,
         SetBool<&LevelProfile::wallH>},
    };
    return layers;
}

// The stride is maxSize and not the level's width, so a cell keeps its index when the width
// changes. With a stride of 12, cell (3, 2) is at 3 + 2 * 12 = 27. Flow::Index uses another
// stride, and the two must not be mixed.
size_t CellIndex(int x, int row) { return static_cast<size_t>(x + row * maxSize); }

// Needs p.width and p.height to be read and range-checked already, since they decide the expected
// shape and keep CellIndex inside the arrays. A failure halfway leaves p partly filled, which does
// no harm because the exception discards the profile.
void ReadLayer(const Json& rows, const Layer& layer, LevelProfile& p) {
    const std::string name = layer.name;
    if (!rows.is_array())
        Fail(name, "must be an array of " + std::to_string(p.height) + " strings, one per row, got " + Describe(rows));
    if (rows.size() != static_cast<size_t>(p.height))
        Fail(name, "has " + std::to_string(rows.size()) + " rows, the level is " + std::to_string(p.height) +
                       " rows high");
    for (int row = 0; row < p.height; ++row) {
        const Json& text = rows[static_cast<size_t>(row)];
        const std::string where = name + " row " + std::to_string(row);
        if (!text.is_string()) Fail(where, "must be a string, got " + Describe(text));
        // Borrowed from the JSON tree, so no row is copied.
        const std::string& s = text.get_ref<const std::string&>();
        // The size counts bytes. A row holding a non-ASCII character therefore usually fails here
        // on its length, before its codes are looked at.
        if (s.size() != static_cast<size_t>(p.width))
            Fail(where, "has " + std::to_string(s.size()) + " characters, the level is " + std::to_string(p.width) +
                            " wide");
        for (int x = 0; x < p.width; ++x) {
            const char c = s[static_cast<size_t>(x)];
            const auto code = std::find_if(layer.codes.begin(), layer.codes.end(),
                                           [c](const Code& k) { return k.code == c; });
            if (code == layer.codes.end())
                Fail(RowColumn(name, row, x), "unknown code " + Printable(c) + " (expected " + layer.expected + ")");
            layer.set(p, CellIndex(x, row), code->value);
        }
    }
}

// The reverse of ReadLayer: one string per row, cut to the level's width and height, so contents
// outside the board are not written. Throws std::invalid_argument when a value has no code,
// because the file could not be read back to the same level.
std::vector<std::string> WriteLayer(const LevelProfile& p, const Layer& layer) {
    std::vector<std::string> rows;
    for (int row = 0; row < p.height; ++row) {
        std::string s;
        for (int x = 0; x < p.width; ++x) {
            int value = layer.get(p, CellIndex(x, row));
            // The chip table has a code for -1 alone among the negatives, so a chip of -3 becomes
            // -1 and is written as '-'. Other layers get no such treatment, and a negative value
            // there throws below.
            if (layer.get == GetInt<&LevelProfile::chip> && value < 0) value = -1;
            const auto code = std::find_if(layer.codes.begin(), layer.codes.end(),
                                           [value](const Code& k) { return k.value == value; });
            if (code == layer.codes.end())
                throw std::invalid_argument(RowColumn(layer.name, row, x) + ": value " + std::to_string(value) +
                                            " has no code in level files");
            s += code->code;
        }
        rows.push_back(std::move(s));
    }
    return rows;
}

// ---- scalar members --------------------------------------------------------

struct IntMember {
    const char* name;
    int LevelProfile::*member;
    // Both bounds are inclusive. They are held in 64 bits so that ReadInt can compare before
    // narrowing, and must themselves fit in an int for its final cast to keep the value.
    int64_t min;
    int64_t max;
};

// Names, targets and ranges of the plain integer members, used for reading and for the list of
// known names. WriteLevel names its members one by one, so a new entry here also needs a line
// there. The upper limit on width and height is what keeps later cell indexes in range.
const std::vector<IntMember>& IntMembers() {
    static const std::vector<IntMember> members = {
        {"levelID", &LevelProfile::levelID, INT_MIN, INT_MAX},
        {"level", &LevelProfile::level, 0, INT_MAX},
        {"width", &LevelProfile::width, 1, maxSize},
        {"height", &LevelProfile::height, 1, maxSize},
        {"chipCount", &LevelProfile::chipCount, 1, 6},
        {"moveCount", &LevelProfile::moveCount, 0, INT_MAX},
        {"duraction", &LevelProfile::duraction, 0, INT_MAX},
        {"firstStarScore", &LevelProfile::firstStarScore, 0, INT_MAX},
        {"secondStarScore", &LevelProfile::secondStarScore, 0, INT_MAX},
        {"thirdStarScore", &LevelProfile::thirdStarScore, 0, INT_MAX},
        {"targetColorCount", &LevelProfile::targetColorCount, 0, INT_MAX},
        {"targetSugarDropsCount", &LevelProfile::targetSugarDropsCount, 0, INT_MAX},
    };
    return members;
}

// Returns the number if it lies within min and max, both included. A number written as 5.0 is
// refused too, because the JSON library stores it as a float.
int ReadInt(const Json& v, const std::string& where, int64_t min, int64_t max) {
    if (!v.is_number_integer()) Fail(where, "must be a whole number, got " + Describe(v));
    int64_t n;
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        // Unsigned values above INT64_MAX would turn negative in the cast. Clamping keeps them
        // large, so they still fail the range check against an int maximum.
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

// The reference points into the JSON tree and is valid only as long as v is.
const std::string& ReadString(const Json& v, const std::string& where) {
    if (!v.is_string()) Fail(where, "must be a string, got " + Describe(v));
    return v.get_ref<const std::string&>();
}

struct CellRef {
    int x;
    int row;
};

// Reads [x, row] and accepts only a cell that exists on the board, so size and slot layer must be
// in p before the call. The full int range is allowed for the two numbers at first, which lets an
// off-board cell be reported together with the board size.
CellRef ReadCell(const Json& v, const std::string& where, const LevelProfile& p) {
    if (!v.is_array() || v.size() != 2) Fail(where, "must be [x, row], got " + Describe(v));
    const int x = ReadInt(v[0], where + "[0]", INT_MIN, INT_MAX);
    const int row = ReadInt(v[1], where + "[1]", INT_MIN, INT_MAX);
    // Has to come before GetSlot, which is then asked only about cells on the board.
    if (x < 0 || row < 0 || x >= p.width || row >= p.height)
        Fail(where, "cell " + Cell(x, row) + " is outside the " + std::to_string(p.width) + "x" +
                        std::to_string(p.height) + " board");
    if (!p.GetSlot(x, row)) Fail(where, "cell " + Cell(x, row) + " is missing (slot '.')");
    return {x, row};
}

struct Teleport {
    CellRef from;
    CellRef to;
};

// Stores each link in the profile and also returns the links in file order, because the messages
// and CheckFlow refer to them by that position. A cell may be the source of one link at most,
// while several links may share a destination.
std::vector<Teleport> ReadTeleports(const Json& links, LevelProfile& p) {
    if (!links.is_array())
        Fail("teleports", "must be an array of {\"from\": [x, row], \"to\": [x, row]} links, got " + Describe(links));
    // For each source cell, the position of its link plus one, with 0 for no link. After
    // teleports[2] the cell holds 3, and a second link from there is reported as clashing with
    // teleports[3 - 1].
    std::vector<size_t> linkOf(LevelProfile::cellCount, 0);
    std::vector<Teleport> teleports;
    for (size_t i = 0; i < links.size(); ++i) {
        const Json& link = links[i];
        const std::string where = "teleports[" + std::to_string(i) + "]";
        if (!link.is_object()) Fail(where, "must be an object with \"from\" and \"to\", got " + Describe(link));
        for (const auto& item : link.items())
            if (item.key() != "from" && item.key() != "to") Fail(where, UnknownMember(item.key(), {"from", "to"}));
        // Both members must be known to exist before link["from"] and link["to"] below, since
        // operator[] on a const object requires the key to be present.
        if (!link.contains("from")) Fail(where, "has no \"from\"");
        if (!link.contains("to")) Fail(where, "has no \"to\"");
        const CellRef from = ReadCell(link["from"], where + ".from", p);
        const CellRef to = ReadCell(link["to"], where + ".to", p);
        const size_t index = CellIndex(from.x, from.row);
        if (linkOf[index] != 0)
            Fail(where + ".from", "cell " + Cell(from.x, from.row) + " already leads elsewhere (teleports[" +
                                      std::to_string(linkOf[index] - 1) + "])");
        // A link to its own cell is caught here with a message of its own. CheckFlow can then take
        // it that source and destination differ.
        if (from.x == to.x && from.row == to.row) Fail(where, "leads from " + Cell(from.x, from.row) + " to itself");
        linkOf[index] = i + 1;
        p.SetTeleport(from.x, from.row, LevelProfile::TeleportNumber(to.x, to.row));
        teleports.push_back({from, to});
    }
    return teleports;
}

// Contents the board builder cannot place: a wall hangs on a cell on each side, a block needs its cell.
void CheckPlacement(const LevelProfile& p) {
    for (int row = 0; row < p.height; ++row) {
        for (int x = 0; x < p.width; ++x) {
            // A vertical wall is stored on the cell to its left, so its other neighbour is x + 1.
            // The last column is ruled out first, which keeps GetSlot(x + 1, row) on the board.
            if (p.GetWallV(x, row)) {
                const std::string where = RowColumn("wallV", row, x);
                if (x == p.width - 1) Fail(where, "a wall needs a cell on both sides; this is the last column");
                if (!p.GetSlot(x, row)) Fail(where, "a wall needs a cell on both sides; " + Cell(x, row) + " is missing");
                if (!p.GetSlot(x + 1, row))
                    Fail(where, "a wall needs a cell on both sides; " + Cell(x + 1, row) + " is missing");
            }
            // The same rule turned by a quarter: the wall is stored on the cell above it, and the
            // bottom row is ruled out before row + 1 is looked up.
            if (p.GetWallH(x, row)) {
                const std::string where = RowColumn("wallH", row, x);
                if (row == p.height - 1) Fail(where, "a wall needs a cell on both sides; this is the bottom row");
                if (!p.GetSlot(x, row)) Fail(where, "a wall needs a cell on both sides; " + Cell(x, row) + " is missing");
                if (!p.GetSlot(x, row + 1))
                    Fail(where, "a wall needs a cell on both sides; " + Cell(x, row + 1) + " is missing");
            }
            if (p.GetBlock(x, row) != 0 && !p.GetSlot(x, row))
                Fail(RowColumn("block", row, x), "a block needs a cell; the slot layer has '.' here");
        }
    }
}

// Where a piece in each cell can go next by itself: straight down, diagonally
// down (as gravity slides it) and through a teleport. Obstacles come and go
// during play, so they are not taken into account.
class Flow {
public:
    // Keeps references and copies nothing, so the profile and the teleport list must outlive the
    // object.
    Flow(const LevelProfile& p, const std::vector<Teleport>& teleports) : p_(p), teleports_(teleports) {}

    // The teleports taken on a way from one cell to another, in order, or nothing
    // when pieces cannot get there.
    std::optional<std::vector<size_t>> Way(CellRef start, CellRef goal) const {
        const size_t cells = static_cast<size_t>(p_.width * p_.height);
        // How each cell was first reached: from which cell, and by which teleport (0 for gravity).
        std::vector<std::optional<std::pair<size_t, size_t>>> reached(cells);
        // Breadth-first search. Entries are not removed, next simply moves on, and because visit
        // adds a cell once at most, the loop ends after width * height steps even when the links
        // form a circle.
        std::vector<size_t> queue{Index(start)};
        // The start is marked as reached from itself, so a path leading back to it does not queue
        // it again or overwrite the end of the chain followed below.
        reached[Index(start)] = std::pair<size_t, size_t>{Index(start), 0};
        for (size_t next = 0; next < queue.size(); ++next) {
            const size_t at = queue[next];
            if (at == Index(goal)) {
                std::vector<size_t> used;
                // Follows the chain from goal to start, which meets the teleports last one first;
                // inserting at the front restores the order of travel. The - 1 undoes the + 1 with
                // which teleports are recorded, where 0 stands for gravity. A way by gravity alone
                // gives an empty list, which is still a way, unlike nullopt.
                for (size_t c = at; c != Index(start); c = reached[c]->first)
                    if (reached[c]->second != 0) used.insert(used.begin(), reached[c]->second - 1);
                return used;
            }
            auto visit = [&](int x, int row, size_t teleport) {
                const size_t i = Index({x, row});
                // The first arrival wins. In a breadth-first search it is also one with the fewest
                // steps, so the way reported to the designer is a shortest one.
                if (reached[i]) return;
                reached[i] = std::pair<size_t, size_t>{at, teleport};
                queue.push_back(i);
            };
            // Undoes Index. With a width of 5, cell (3, 2) has index 13, and 13 % 5 = 3 while 13 /
            // 5 = 2.
            const int x = static_cast<int>(at % static_cast<size_t>(p_.width));
            const int row = static_cast<int>(at / static_cast<size_t>(p_.width));
            if (Down(x, row)) visit(x, row + 1, 0);
            for (int dx : {-1, 1})
                if (Slides(x, row, dx)) visit(x + dx, row + 1, 0);
            for (size_t t = 0; t < teleports_.size(); ++t)
                if (teleports_[t].from.x == x && teleports_[t].from.row == row)
                    visit(teleports_[t].to.x, teleports_[t].to.row, t + 1);
        }
        return std::nullopt;
    }

private:
    // Packs the cells by the level's width, to match the size of reached in Way. These indexes do
    // not fit the profile's arrays, which use CellIndex.
    size_t Index(CellRef c) const { return static_cast<size_t>(c.x + c.row * p_.width); }
    // Tests the bounds before the slot, so the link tests below may pass neighbours that lie off
    // the board. Inside this class the name hides the free function Cell that formats coordinates.
    bool Cell(int x, int row) const { return x >= 0 && row >= 0 && x < p_.width && row < p_.height && p_.GetSlot(x, row); }
    // The links of the board: a wall cuts the straight link across it.
    bool Down(int x, int row) const { return Cell(x, row + 1) && !p_.GetWallH(x, row); }
    // Whether a piece could pass sideways to the neighbour at dx, which is -1 or 1. A wall is
    // stored on the left cell of its pair: between columns 3 and 4 it sits on 3, which is x - 1
    // when going left from 4. Cell is tested first, so x - 1 is not negative when the wall is
    // looked up.
    bool Beside(int x, int row, int dx) const {
        return Cell(x + dx, row) && !p_.GetWallV(dx < 0 ? x - 1 : x, row);
    }
    // A diagonal link is cut only by two walls forming its corner, on either of its cells;
    // a piece slides along it only round an open corner.
    bool Slides(int x, int row, int dx) const {
        if (!Cell(x + dx, row + 1)) return false;
        // Column that holds the vertical walls between the two cells: from x = 4 it is 3 to the
        // left and 4 to the right.
        const int between = dx < 0 ? x - 1 : x;
        // Walls below and beside the upper cell form the first corner. The second is formed at the
        // lower cell, whose top wall is stored on the cell above it, (x + dx, row).
        const bool cutAbove = p_.GetWallH(x, row) && p_.GetWallV(between, row);
        const bool cutBelow = p_.GetWallH(x + dx, row) && p_.GetWallV(between, row + 1);
        if (cutAbove || cutBelow) return false;
        // At least one of the two ways round the corner must be open: down and then sideways, or
        // sideways and then down. Each needs its middle cell to exist and no wall on either step.
        return (Down(x, row) && Beside(x, row + 1, dx)) || (Beside(x, row, dx) && Down(x + dx, row));
    }

    const LevelProfile& p_;
    const std::vector<Teleport>& teleports_;
};

// A teleport whose pieces come back to it by gravity moves them round for ever,
// and the board never comes to rest.
void CheckFlow(const LevelProfile& p, const std::vector<Teleport>& teleports) {
    const Flow flow(p, teleports);
    // For each teleport, looks for a way from its exit back to its entrance. A link from (2, 5) to
    // (2, 0) in an unbroken column 2 is refused, since pieces fall through rows 0 to 5 and enter
    // it again. Circles made of several teleports are found too, because Way also follows the
    // other links, and the message then names them.
    for (size_t i = 0; i < teleports.size(); ++i) {
        const Teleport& t = teleports[i];
        const auto way = flow.Way(t.to, t.from);
        if (!way) continue;
        std::string through;
        for (size_t k : *way) through += (through.empty() ? " through " : ", ") + std::string("teleports[") + std::to_string(k) + "]";
        Fail("teleports[" + std::to_string(i) + "]",
             "from row " + std::to_string(t.from.row) + ", column " + std::to_string(t.from.x) +
                 ": the pieces it sends to row " + std::to_string(t.to.row) + ", column " + std::to_string(t.to.x) +
                 " come back to it by gravity" + through +
                 ", so they would go round for ever and the board would never come to rest");
    }
}

// The views point at string literals, partly by way of the static tables, so they stay valid after
// the return. Members outside the two tables have to be added here by hand, or ReadProfile refuses
// them as unknown.
std::vector<std::string_view> KnownMembers() {
    std::vector<std::string_view> known;
    for (const IntMember& m : IntMembers()) known.push_back(m.name);
    for (const char* name : {"target", "limitation", "stonePortion", "countOfEachTargetCount"}) known.push_back(name);
    for (const Layer& layer : Layers()) known.push_back(layer.name);
    known.push_back("teleports");
    return known;
}

// The order of the steps is fixed by what they depend on, not by the order of members in the file.
// A member that is absent keeps the default from LevelProfile.
LevelProfile ReadProfile(const Json& root) {
    if (!root.is_object()) Fail("", "a level must be a JSON object, got " + Describe(root));
    const std::vector<std::string_view> known = KnownMembers();
    // Runs before anything is read, so a misspelt member is reported and does not silently leave
    // the default in place.
    for (const auto& item : root.items())
        if (std::find(known.begin(), known.end(), item.key()) == known.end()) Fail("", UnknownMember(item.key(), known));

    LevelProfile p;
    // The contains test is needed because operator[] on a const object requires the key to be
    // present.
    for (const IntMember& m : IntMembers())
        if (root.contains(m.name)) p.*m.member = ReadInt(root[m.name], m.name, m.min, m.max);

    if (root.contains("target")) {
        const std::string& name = ReadString(root["target"], "target");
        const auto target = FieldTargetFromName(name);
        if (!target) Fail("target", "unknown goal " + Quoted(name) + " (expected Score, Jelly, Block, Color or SugarDrop)");
        p.target = *target;
    }
    if (root.contains("limitation")) {
        const std::string& name = ReadString(root["limitation"], "limitation");
        const auto limitation = LimitationFromName(name);
        if (!limitation) Fail("limitation", "unknown limit " + Quoted(name) + " (expected Moves or Time)");
        p.limitation = *limitation;
    }
    if (root.contains("stonePortion")) {
        const Json& v = root["stonePortion"];
        if (!v.is_number()) Fail("stonePortion", "must be a number from 0 to 1, got " + Describe(v));
        const double portion = v.get<double>();
        // Written as a negated range, so that a value which compares false with everything would
        // be refused as well.
        if (!(portion >= 0.0 && portion <= 1.0)) Fail("stonePortion", "must be from 0 to 1, got " + v.dump());
        p.stonePortion = static_cast<float>(portion);
    }
    if (root.contains("countOfEachTargetCount")) {
        const Json& v = root["countOfEachTargetCount"];
        if (!v.is_array() || v.size() != 6)
            Fail("countOfEachTargetCount", "must be an array of six counts, one per level colour, got " + Describe(v) +
                                               (v.is_array() ? " of " + std::to_string(v.size()) : ""));
        for (size_t i = 0; i < 6; ++i)
            p.countOfEachTargetCount[i] =
                ReadInt(v[i], "countOfEachTargetCount[" + std::to_string(i) + "]", 0, INT_MAX);
    }
    // Comes after the integer members, which supply width and height. Teleports come after the
    // layers because ReadCell consults the slot layer, and the two checks come last because walls,
    // blocks, slots and links have to be complete for them.
    for (const Layer& layer : Layers())
        if (root.contains(layer.name)) ReadLayer(root[layer.name], layer, p);
    std::vector<Teleport> teleports;
    if (root.contains("teleports")) teleports = ReadTeleports(root["teleports"], p);
    CheckPlacement(p);
    CheckFlow(p, teleports);
    return p;
}

// Duplicate members would silently keep only one value, so they are refused like typos.
Json ParseJson(std::string_view text) {
    // One set of names for each object that is still open, innermost last. The same name in
    // different objects is therefore fine, as with the "from" of two teleports, while a repeat
    // within one object is noticed.
    std::vector<std::set<std::string>> open;
    std::optional<std::string> duplicate;
    const Json::parser_callback_t track = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == Json::parse_event_t::key) {
            const auto& key = parsed.get_ref<const std::string&>();
            // Only the first duplicate is remembered. It is reported after parsing has finished,
            // so malformed JSON takes precedence over it.
            if (!open.empty() && !open.back().insert(key).second && !duplicate) duplicate = key;
        } else if (event == Json::parse_event_t::object_end && !open.empty()) {
            open.pop_back();
        }
        // True tells the parser to keep the value; the callback only watches.
        return true;
    };
    Json root;
    try {
        root = Json::parse(text.begin(), text.end(), track);
    } catch (const Json::parse_error& e) {
        const std::string what = e.what();
        const std::string marker = "parse error at ";
        const size_t at = what.find(marker);
        Fail("", "malformed JSON at " + (at == std::string::npos ? what : what.substr(at + marker.size())));
    }
    if (duplicate) Fail("", "member " + Quoted(*duplicate) + " appears twice");
    return root;
}

// Returns the bytes of the file, or nothing with error filled in. On success error is left as it
// was.
std::optional<std::string> ReadFile(const fs::path& file, std::string& error) {
    // With an error_code the two queries below do not throw. A query that fails counts as false
    // and ends in the matching message.
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        error = file.string() + ": no such file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(file, ec)) {
        error = file.string() + ": not a regular file";
        return std::nullopt;
    }
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // An empty file sets the fail bit of text and not of in, so it passes the test below as an
    // empty string, and the parser then reports it as malformed JSON.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        error = file.string() + ": cannot read the file";
        return std::nullopt;
    }
    return text.str();
}

// The shortest text that reads back as the same float: 0.1f is written "0.1", not 0.10000000149.
Json FloatValue(float f) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, f).ptr;
    // to_chars writes no terminating zero, so the string is built from both ends of the range. The
    // double parsed from "0.1" is dumped as 0.1 again.
    return Json(std::stod(std::string(buffer, end)));
}

}  // namespace

// Does not let errors in the level escape as exceptions: the result holds either a profile or a
// message that starts with sourceName.
LevelLoadResult ParseLevel(std::string_view json, std::string_view sourceName) {
    LevelLoadResult result;
    try {
        result.profile = ReadProfile(ParseJson(json));
    } catch (const LevelError& e) {
        result.error = Format(sourceName, e);
    } catch (const std::exception& e) {
        result.error = std::string(sourceName) + ": cannot read the level: " + e.what();
    }
    if (!result.error.empty()) result.profile.reset();
    return result;
}

// A file that cannot be read gives its message directly; otherwise ParseLevel does the work with
// the path as the label.
LevelLoadResult LoadLevelFile(const fs::path& file) {
    LevelLoadResult result;
    const auto text = ReadFile(file, result.error);
    if (!text) return result;
    return ParseLevel(*text, file.string());
}

// Checks what would make the text unreadable, collects the members in an ordered JSON object, then
// lays out the text by hand. Throws before returning anything when the profile cannot be
// expressed, so a caller does not receive half a level.
std::string WriteLevel(const LevelProfile& p) {
    if (p.width < 1 || p.width > maxSize || p.height < 1 || p.height > maxSize)
        throw std::invalid_argument("level size " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                                    " is outside 1..12");
    // Converts each enum to its name and back, so a value whose name the reader would not
    // recognise is refused here.
    if (!FieldTargetFromName(ToString(p.target)) || !LimitationFromName(ToString(p.limitation)))
        throw std::invalid_argument("level goal or limit has no name");

    // The ordered JSON type keeps the order of insertion, so the assignments below also fix the
    // order of members in the text.
    Json j;
    j["levelID"] = p.levelID;
    j["level"] = p.level;
    j["width"] = p.width;
    j["height"] = p.height;
    j["chipCount"] = p.chipCount;
    j["target"] = ToString(p.target);
    j["limitation"] = ToString(p.limitation);
    j["moveCount"] = p.moveCount;
    j["duraction"] = p.duraction;
    j["firstStarScore"] = p.firstStarScore;
    j["secondStarScore"] = p.secondStarScore;
    j["thirdStarScore"] = p.thirdStarScore;
    j["countOfEachTargetCount"] = p.countOfEachTargetCount;
    j["targetColorCount"] = p.targetColorCount;
    j["targetSugarDropsCount"] = p.targetSugarDropsCount;
    j["stonePortion"] = FloatValue(p.stonePortion);

    // A layer that matches the default is left out, so files show only what a level changes.
    LevelProfile defaults;
    // The defaults need the same size, or their rows would differ in number or length and
    // unchanged layers would be written as well.
    defaults.width = p.width;
    defaults.height = p.height;
    for (const Layer& layer : Layers()) {
        // The layer is converted before it is compared, so a value without a code throws here in
        // any case. A layer left out reads back as the default, which is what makes the omission
        // harmless.
        auto rows = WriteLayer(p, layer);
        if (rows != WriteLayer(defaults, layer)) j[layer.name] = std::move(rows);
    }

    // Links are collected by source cell, row by row, so their order can differ from that of the
    // file the level came from.
    Json links = Json::array();
    for (int row = 0; row < p.height; ++row) {
        for (int x = 0; x < p.width; ++x) {
            const int t = p.GetTeleport(x, row);
            if (t == 0) continue;
            // Numbers run from 1 to cellCount because 0 means no teleport. This must hold before
            // the number is split into a cell below.
            if (t < 0 || t > LevelProfile::cellCount)
                throw std::invalid_argument(RowColumn("teleport", row, x) + ": number " + std::to_string(t) +
                                            " names no cell");
            // Takes off the 1 and splits by maxSize. With a stride of 12, number 14 gives 13, so x
            // = 13 % 12 = 1 and row = 13 / 12 = 1.
            links.push_back({{"from", {x, row}}, {"to", {(t - 1) % maxSize, (t - 1) / maxSize}}});
        }
    }
    if (!links.empty()) j["teleports"] = std::move(links);

    // One member per line, one layer row per line: the shape a designer edits.
    std::string out = "{\n";
    size_t n = 0;
    for (const auto& item : j.items()) {
        out += "  " + Json(item.key()).dump() + ": ";
        const Json& v = item.value();
        // Arrays of strings or objects, meaning layers and teleports, get one element per line.
        // The array of counts starts with a number and stays on a single line.
        if (v.is_array() && !v.empty() && !v.front().is_number()) {
            out += "[\n";
            for (size_t i = 0; i < v.size(); ++i) out += "    " + v[i].dump() + (i + 1 < v.size() ? ",\n" : "\n");
            out += "  ]";
        } else {
            out += v.dump();
        }
        // JSON allows no comma after the last member, so n counts those written and the last one
        // gets a bare newline.
        out += ++n < j.size() ? ",\n" : "\n";
    }
    return out + "}\n";
}

// Works in two phases. The whole manifest is checked first, and an error in it returns without
// loading a level; after that the levels are loaded independently, so a bad one does not stop the
// rest.
LevelSetResult LoadLevelSet(const fs::path& manifest) {
    LevelSetResult result;
    std::string error;
    const auto text = ReadFile(manifest, error);
    if (!text) {
        result.errors.push_back(error);
        return result;
    }

    std::vector<fs::path> files;
    try {
        const Json root = ParseJson(*text);
        if (!root.is_object()) Fail("", "a manifest must be a JSON object, got " + Describe(root));
        for (const auto& item : root.items())
            if (item.key() != "levels") Fail("", UnknownMember(item.key(), {"levels"}));
        if (!root.contains("levels")) Fail("", "has no \"levels\" list");
        const Json& list = root["levels"];
        if (!list.is_array()) Fail("levels", "must be an array of level file names, got " + Describe(list));
        if (list.empty()) Fail("levels", "lists no level");
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string where = "levels[" + std::to_string(i) + "]";
            const fs::path entry(ReadString(list[i], where));
            // Level files stay inside the manifest's folder.
            const bool escapes = std::any_of(entry.begin(), entry.end(), [](const fs::path& c) { return c == ".."; });
            // has_root_path covers absolute paths and, on Windows, a drive letter without a slash.
            // The '..' test goes component by component, so a name that merely contains two dots,
            // like "a..b.json", is accepted.
            if (entry.empty() || entry.has_root_path() || escapes)
                Fail(where, Quoted(entry.string()) + " must be a path relative to the manifest's folder, without '..'");
            files.push_back(manifest.parent_path() / entry);
        }
    } catch (const LevelError& e) {
        result.errors.push_back(Format(manifest.string(), e));
        return result;
    }

    for (size_t i = 0; i < files.size(); ++i) {
        // Numbers come from the position in the manifest and not from the count of valid levels.
        // If the second of three files is invalid, levels holds numbers 1 and 3 and errors has one
        // entry starting with "level 2: ".
        const int number = static_cast<int>(i) + 1;
        LevelLoadResult level = LoadLevelFile(files[i]);
        if (level.profile) {
            // Replaces the "level" value read from the file, so the manifest's order decides.
            level.profile->level = number;
            result.levels.push_back(std::move(*level.profile));
        } else {
            result.errors.push_back("level " + std::to_string(number) + ": " + level.error);
        }
    }
    return result;
}
