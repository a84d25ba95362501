#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "board/Colours.hpp"
#include "board/LevelProfile.hpp"

// The members of a level file, declared once: the reader, the writer and the
// messages about unknown or out-of-range members all walk this table. Not for
// callers outside the level file's own sources; they use board/LevelFile.hpp.
// The defaults are those of a fresh LevelProfile.
namespace levelfile {

// A whole number kept in an int field of the profile, within [min, max].
struct WholeNumber {
    int LevelProfile::*field;
    int64_t min;
    int64_t max;
};

// One of a few names (a goal, a limit), kept as an enum in the profile.
struct Choice {
    const char* noun;      // "goal": "unknown goal 'x'"
    const char* expected;  // the names as the messages list them
    bool (*read)(std::string_view name, LevelProfile& p);  // false for an unknown name
    const char* (*write)(const LevelProfile& p);           // nullptr when the value has no name
};

// A fraction kept in a float field, within [min, max].
struct Portion {
    float LevelProfile::*field;
    double min;
    double max;
};

// One whole number per level colour, each within [min, max].
struct ColourCounts {
    std::array<int, kColourCount> LevelProfile::*field;
    int64_t min;
    int64_t max;
};

struct Code {
    char code;
    int value;
};

// A per-cell layer: one string per row, one code per cell.
struct CellLayer {
    std::vector<Code> codes;  // the first code listed for a value is the one written
    const char* expected;     // the codes as the messages list them
    int (*get)(const LevelProfile&, size_t cell);
    void (*set)(LevelProfile&, size_t cell, int value);
    bool negativeIsNone;  // any negative value is written as the code of -1
};

// One-way links between cells: [{"from": [x, row], "to": [x, row]}, ...].
struct TeleportLinks {};

// Members are read kind by kind in this order, each kind in table order: whole
// numbers first, since layers and teleports need the level's size, and teleports
// last, since they need the slot layer. The messages depend on this order when a
// file has several faults.
using MemberType = std::variant<WholeNumber, Choice, Portion, ColourCounts, CellLayer, TeleportLinks>;

struct Member {
    const char* name;
    MemberType type;
};

// In the order the writer puts them in a file.
const std::vector<Member>& Members();

// The names in the order members are read, which is the order "did you mean"
// suggestions are looked for.
const std::vector<std::string_view>& MemberNames();

// Entry (x, row) of the profile's per-cell arrays.
constexpr size_t CellIndex(int x, int row) { return static_cast<size_t>(x + row * LevelProfile::maxSize); }

}  // namespace levelfile
