/*
 * Turns a level profile into the board's starting arrays, and then its start codes into colour
 * ids. FromProfile flips the rows while copying; FirstChipGeneration afterwards rewrites the chip
 * grid in passes: clear or fill cells, draw random chips, shift to zero-based numbers, recolour
 * through the mask. The passes share one grid whose numbers change meaning between them, so their
 * order is fixed.
 */
#include "board/Field.hpp"

#include <utility>

#include "board/Colours.hpp"
#include "board/LevelProfile.hpp"
#include "platform/Random.hpp"

namespace {

constexpr int stoneCode = 9;
constexpr int branchCode = 5;

}  // namespace

Field::Field(int w, int h)
    : width(w),
      height(h),
      slots(w, h),
      teleport(w, h),
      generator(w, h),
      sugarDrop(w, h),
      chips(w, h),
      powerUps(w, h),
      blocks(w, h),
      jellies(w, h),
      wallsH(w, h),
      wallsV(w, h) {}

Field Field::FromProfile(const LevelProfile& profile) {
    Field field(profile.width, profile.height);
    field.chipCount = profile.chipCount;
    const int h = profile.height;
    for (int x = 0; x < profile.width; ++x) {
        for (int y = 0; y < h; ++y) {
            // With height 9, board row 0 reads profile row 8. For wallsH it reads row 7, whose
            // lower edge is the border between board rows 1 and 0.
            const int py = h - 1 - y;
            field.slots[x][y] = profile.GetSlot(x, py);
            field.generator[x][y] = profile.GetGenerator(x, py);
            field.sugarDrop[x][y] = profile.GetSugarDrop(x, py);
            field.teleport[x][y] = profile.GetTeleport(x, py);
            field.chips[x][y] = profile.GetChip(x, py);
            field.jellies[x][y] = profile.GetJelly(x, py);
            field.blocks[x][y] = profile.GetBlock(x, py);
            field.powerUps[x][y] = profile.GetPowerup(x, py);
            if (x <= profile.width - 2) field.wallsV[x][y] = profile.GetWallV(x, py);
            // The profile marks a wall under a cell; the board keeps it on the cell below.
            if (y <= h - 2) field.wallsH[x][y] = profile.GetWallH(x, h - 2 - y);
        }
    }
    return field;
}

bool Field::GetSlot(int x, int y) const { return Inside(x, y) && slots[x][y]; }

int Field::GetChip(int x, int y) const { return Inside(x, y) ? chips[x][y] : 0; }

void Field::NewRandomChip(int x, int y, bool unmatching) {
    if (chips[x][y] == -1) return;
    chips[x][y] = engine::Random::Range(1, chipCount + 1);
    if (!unmatching) return;

    // Cells off the board read as 0 and empty ones as -1, so neither can clash with a colour,
    // which starts at 1.
    const int neighbours[4] = {GetChip(x, y + 1), GetChip(x + 1, y), GetChip(x, y - 1), GetChip(x - 1, y)};
    const auto clashes = [&](int colour) {
        for (int n : neighbours)
            if (n == colour) return true;
        return false;
    };
    // With four colours or fewer the neighbours may hold them all; the first draw stands then.
    bool anyFree = false;
    for (int colour = 1; colour <= chipCount && !anyFree; ++colour) anyFree = !clashes(colour);
    if (!anyFree) return;

    for (int redraws = 0; redraws < maxRedraws && clashes(chips[x][y]); ++redraws)
        chips[x][y] = engine::Random::Range(1, chipCount + 1);
}

std::array<int, kColourCount> Field::FirstChipGeneration() {
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const int block = blocks[x][y];
            if (!slots[x][y] || (block >= 1 && block != branchCode)) chips[x][y] = -1;
            // A branch always holds a chip, random when the level gives none.
            if (block == branchCode && chips[x][y] == -1) chips[x][y] = 0;
        }
    }
    // Has to run before the shift below: until then 0 means "draw a chip", afterwards it is the
    // first colour. Neighbours still waiting for their draw hold 0 and check this cell in their
    // own turn.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (chips[x][y] == 0) NewRandomChip(x, y, true);
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (chips[x][y] >= 1 && chips[x][y] != stoneCode) chips[x][y] -= 1;

    // r < j always, so the mask is one cycle through all six colours: no index keeps its colour.
    std::array<int, kColourCount> mask{0, 1, 2, 3, 4, 5};
    for (int j = 5; j >= 1; --j) {
        const int r = engine::Random::Range(0, j);
        std::swap(mask[static_cast<size_t>(r)], mask[static_cast<size_t>(j)]);
    }

    // The mask only renames colours, so neighbours that differed still differ. If mask[0] is 3,
    // start code 1 became 0 above and now becomes 3.
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (chips[x][y] >= 0 && chips[x][y] != stoneCode)
                chips[x][y] = mask.at(static_cast<size_t>(chips[x][y]));
    return mask;
}
