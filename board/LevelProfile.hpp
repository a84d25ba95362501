#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include "board/Colours.hpp"
#include "platform/SceneInstance.hpp"

// The level's goal.
enum class FieldTarget : int32_t {
    Score = 0,
    Jelly = 1,
    Block = 2,
    Color = 3,
    SugarDrop = 4,
};

// The kind of limit a level puts on the player.
enum class Limitation : int32_t {
    Moves = 0,
    Time = 1,
};

// The three bomb kinds. The level data's powerup codes are numbered differently
// (1 cross, 2 simple, 3 colour); the board builder maps them.
enum class Powerup : int32_t {
    SimpleBomb = 0,
    CrossBomb = 1,
    ColorBomb = 2,
};

// Names as the level files and the command line write them.
const char* ToString(FieldTarget target);
const char* ToString(Limitation limitation);
std::optional<FieldTarget> FieldTargetFromName(std::string_view name);
std::optional<Limitation> LimitationFromName(std::string_view name);

// One level as authored. Per-cell arrays are in profile coordinates: row 0 is the
// top row of the board, and entry (x, y) is element x + y * maxSize whatever the
// level's width, so teleport numbers stay valid when a level is resized.
// Entries outside width x height are ignored by the game.
class LevelProfile {
public:
    static constexpr int maxSize = 12;
    static constexpr int cellCount = maxSize * maxSize;

    // The level being played or about to be played; not owned.
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static LevelProfile* main() { return engine::SceneInstance<LevelProfile>::get(); }
    // The level the scene on this thread plays; nullptr when none.
    static void SetMain(LevelProfile* level) { engine::SceneInstance<LevelProfile>::Claim(level); }

    int levelID = 0;
    int level = 0;  // 1-based map position, written by whoever numbers the level set
    int width = 9;
    int height = 9;
    int chipCount = kColourCount;
    int targetColorCount = 30;
    int targetSugarDropsCount = 0;
    int firstStarScore = 100;
    int secondStarScore = 200;
    int thirdStarScore = 300;
    float stonePortion = 0;
    FieldTarget target = FieldTarget::Score;
    Limitation limitation = Limitation::Moves;
    int moveCount = 30;
    int duraction = 100;  // seconds, for Limitation::Time
    std::array<int, kColourCount> countOfEachTargetCount{};

    std::array<bool, cellCount> slot = Filled(true);
    std::array<bool, cellCount> generator = Row(0);
    std::array<int, cellCount> teleport{};
    // Row 11 is on the board only for 12-row levels; shorter sugar levels mark their exits.
    std::array<bool, cellCount> sugarDrop = Row(maxSize - 1);
    std::array<int, cellCount> chip{};  // 0 random, 1..6 colour index + 1, 9 stone, negative none
    std::array<int, cellCount> jelly{};
    std::array<int, cellCount> block{};    // 1..3 block hits, 4 weed, 5 branch
    std::array<int, cellCount> powerup{};  // 1 cross, 2 simple, 3 colour bomb
    std::array<bool, cellCount> wallV{};   // wall between (x, y) and (x + 1, y)
    std::array<bool, cellCount> wallH{};   // wall between profile rows y and y + 1, under (x, y)

    // Only the array bounds are checked: (x, y) outside the 144 entries throws
    // std::out_of_range, which is a programming error in the caller.
    bool GetSlot(int x, int y) const;
    bool GetGenerator(int x, int y) const;
    int GetTeleport(int x, int y) const;
    bool GetSugarDrop(int x, int y) const;
    int GetChip(int x, int y) const;
    int GetJelly(int x, int y) const;
    int GetBlock(int x, int y) const;
    int GetPowerup(int x, int y) const;
    bool GetWallV(int x, int y) const;
    bool GetWallH(int x, int y) const;

    void SetSlot(int x, int y, bool v);
    void SetGenerator(int x, int y, bool v);
    void SetTeleport(int x, int y, int v);
    void SetSugarDrop(int x, int y, bool v);
    void SetChip(int x, int y, int v);
    void SetJelly(int x, int y, int v);
    void SetBlock(int x, int y, int v);
    void SetPowerup(int x, int y, int v);
    void SetWallV(int x, int y, bool v);
    void SetWallH(int x, int y, bool v);

    int GetTargetCount(int index) const;
    void SetTargetCount(int index, int target);

    // The number by which a teleport entry names the cell at profile (x, y).
    static constexpr int TeleportNumber(int x, int y) { return 1 + x + y * maxSize; }

    bool operator==(const LevelProfile&) const = default;

private:
    static constexpr std::array<bool, cellCount> Filled(bool v) {
        std::array<bool, cellCount> a{};
        a.fill(v);
        return a;
    }
    static constexpr std::array<bool, cellCount> Row(int y) {
        std::array<bool, cellCount> a{};
        for (int x = 0; x < maxSize; ++x) a[x + y * maxSize] = true;
        return a;
    }
};
