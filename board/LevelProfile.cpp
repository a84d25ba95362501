/*
 * Translates the goal and limit enums to and from their names, and gives bounds-checked access to
 * the per-cell arrays of a level. Both directions of a translation use one array indexed by enum
 * value, so its order must match the enumerators. The cell getters and setters share one index
 * function whose row stride is maxSize, whatever the level's width.
 */
#include "board/LevelProfile.hpp"


#include <stdexcept>
#include <string>


namespace {
}

namespace {

constexpr std::array<const char*, 5> targetNames{"Score", "Jelly", "Block", "Color", "SugarDrop"};
constexpr std::array<const char*, 2> limitationNames{"Moves", "Time"};

// Only the array's own bounds are checked: (12, 0) is entry 12, which is (0, 1).
size_t Index(int x, int y) {
    // A negative x can also land on another cell: (-1, 1) gives 11, which is (11, 0). The last
    // valid entry is (11, 11) at 143; (0, 12) gives 144 and throws.
    const long index = static_cast<long>(x) + static_cast<long>(y) * LevelProfile::maxSize;
    if (index < 0 || index >= LevelProfile::cellCount)
        throw std::out_of_range("LevelProfile cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the per-cell arrays");
    return static_cast<size_t>(index);
}

}  // namespace

const char* ToString(FieldTarget target) {
    // A negative value becomes a huge size_t, so the single comparison below covers both ends of
    // the range.
    const auto i = static_cast<size_t>(target);
    return i < targetNames.size() ? targetNames[i] : "Unknown";
}

const char* ToString(Limitation limitation) {
    const auto i = static_cast<size_t>(limitation);
    return i < limitationNames.size() ? limitationNames[i] : "Unknown";
}

// The match is exact, including case: "Color" is found, "color" is not.
std::optional<FieldTarget> FieldTargetFromName(std::string_view name) {
    for (size_t i = 0; i < targetNames.size(); ++i)
        if (name == targetNames[i]) return static_cast<FieldTarget>(i);
    return std::nullopt;
}

std::optional<Limitation> LimitationFromName(std::string_view name) {
    for (size_t i = 0; i < limitationNames.size(); ++i)
        if (name == limitationNames[i]) return static_cast<Limitation>(i);
    return std::nullopt;
}

// A cell beyond the level's width but inside the array is read without complaint, so callers that
// care must compare with width and height first.
bool LevelProfile::GetSlot(int x, int y) const { return slot[Index(x, y)]; }
bool LevelProfile::GetGenerator(int x, int y) const { return generator[Index(x, y)]; }
int LevelProfile::GetTeleport(int x, int y) const { return teleport[Index(x, y)]; }
bool LevelProfile::GetSugarDrop(int x, int y) const { return sugarDrop[Index(x, y)]; }
int LevelProfile::GetChip(int x, int y) const { return chip[Index(x, y)]; }
int LevelProfile::GetJelly(int x, int y) const { return jelly[Index(x, y)]; }
int LevelProfile::GetBlock(int x, int y) const { return block[Index(x, y)]; }
int LevelProfile::GetPowerup(int x, int y) const { return powerup[Index(x, y)]; }
bool LevelProfile::GetWallV(int x, int y) const { return wallV[Index(x, y)]; }
bool LevelProfile::GetWallH(int x, int y) const { return wallH[Index(x, y)]; }

// The setters store the value as given; which codes make sense in a layer is decided by the table
// in LevelMembers.cpp.
void LevelProfile::SetSlot(int x, int y, bool v) { slot[Index(x, y)] = v; }
void LevelProfile::SetGenerator(int x, int y, bool v) { generator[Index(x, y)] = v; }
void LevelProfile::SetTeleport(int x, int y, int v) { teleport[Index(x, y)] = v; }
void LevelProfile::SetSugarDrop(int x, int y, bool v) { sugarDrop[Index(x, y)] = v; }
void LevelProfile::SetChip(int x, int y, int v) { chip[Index(x, y)] = v; }
void LevelProfile::SetJelly(int x, int y, int v) { jelly[Index(x, y)] = v; }
void LevelProfile::SetBlock(int x, int y, int v) { block[Index(x, y)] = v; }
void LevelProfile::SetPowerup(int x, int y, int v) { powerup[Index(x, y)] = v; }
void LevelProfile::SetWallV(int x, int y, bool v) { wallV[Index(x, y)] = v; }
void LevelProfile::SetWallH(int x, int y, bool v) { wallH[Index(x, y)] = v; }

// at() throws std::out_of_range for an index past the last colour, and for a negative one too,
// since the cast makes it huge.
int LevelProfile::GetTargetCount(int index) const { return countOfEachTargetCount.at(static_cast<size_t>(index)); }

void LevelProfile::SetTargetCount(int index, int target) {
    countOfEachTargetCount.at(static_cast<size_t>(index)) = target;
}
