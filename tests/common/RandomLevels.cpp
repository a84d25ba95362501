/*
 * Draws a random level in stages from one Dice: size and rates, then which cells exist, then their
 * contents and walls, then generators and teleports. Later stages ask GetSlot, so nothing is
 * placed on a hole. The order of draws is part of the result: adding or moving one changes the
 * boards a seed gives.
 */
#include "tests/common/RandomLevels.hpp"

namespace testing_support {

LevelProfile RandomProfile(Dice& dice) {
    LevelProfile p;
    p.width = 3 + dice.Below(10);
    p.height = 3 + dice.Below(10);
    p.chipCount = 1 + dice.Below(6);
    p.stonePortion = static_cast<float>(dice.Unit() * 0.3);
    p.slot.fill(false);
    p.generator.fill(false);
    p.sugarDrop.fill(false);

    const double holes = dice.Unit() * 0.3, obstacles = dice.Unit() * 0.25, walls = dice.Unit() * 0.2;
    int cells = 0;
    for (int row = 0; row < p.height; ++row)
        for (int x = 0; x < p.width; ++x)
            if (!dice.Chance(holes)) {
                p.SetSlot(x, row, true);
                ++cells;
            }
    if (cells == 0) p.SetSlot(dice.Below(p.width), dice.Below(p.height), true);

    for (int row = 0; row < p.height; ++row) {
        for (int x = 0; x < p.width; ++x) {
            if (!p.GetSlot(x, row)) continue;
            const int roll = dice.Below(100);
            // Rolls 0 to 79 give 0, 80 to 87 a code from 1 to 6, 88 to 94 give 9 and 95 to 99 give
            // -1.
            p.SetChip(x, row, roll < 80 ? 0 : roll < 88 ? 1 + dice.Below(6) : roll < 95 ? 9 : -1);
            if (dice.Chance(obstacles)) p.SetBlock(x, row, 1 + dice.Below(5));
            if (dice.Chance(0.15)) p.SetJelly(x, row, 1 + dice.Below(3));
            if (dice.Chance(0.03)) p.SetPowerup(x, row, 1 + dice.Below(3));
            if (x + 1 < p.width && p.GetSlot(x + 1, row) && dice.Chance(walls)) p.SetWallV(x, row, true);
            if (row + 1 < p.height && p.GetSlot(x, row + 1) && dice.Chance(walls)) p.SetWallH(x, row, true);
        }
    }
    for (int x = 0; x < p.width; ++x) {
        // Rows count from the top here, so the first existing cell is the column's highest; a
        // column of holes gets no generator.
        for (int row = 0; row < p.height; ++row) {
            if (!p.GetSlot(x, row)) continue;
            p.SetGenerator(x, row, true);
            break;
        }
    }
    const int teleports = dice.Below(4);
    // Some boards have no valid pair left, so tries are capped and fewer teleports may result.
    // From row 2, a target in row 2 is refused and one in row 5 accepted.
    for (int i = 0, tries = 0; i < teleports && tries < 50; ++tries) {
        const int fx = dice.Below(p.width), fr = dice.Below(p.height);
        const int tx = dice.Below(p.width), tr = dice.Below(p.height);
        if (tr <= fr || !p.GetSlot(fx, fr) || !p.GetSlot(tx, tr) || p.GetTeleport(fx, fr) != 0) continue;
        p.SetTeleport(fx, fr, LevelProfile::TeleportNumber(tx, tr));
        ++i;
    }
    return p;
}

}  // namespace testing_support
