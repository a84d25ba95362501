/*
 * Checks the board's cells: where they and their walls stand, which neighbours they link to, how a
 * chip changes holder, and how teleports carry chips. Levels are written with the top row first,
 * while board cells count y from the bottom, so each test converts between the two. The teleport
 * tests run frames and watch the time of the last firing, and the animation tests call the
 * animation directly on a board without teleports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "board/SlotTeleport.hpp"
#include "session/AnimationAssistant.hpp"
#include "platform/GameObject.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::Layer;
using testing_support::Mark;
using testing_support::WallHLayer;

namespace {

class Cells : public testing_support::BoardTest {
protected:
    // Compares with a small tolerance, as the positions come from float arithmetic.
    static void ExpectAt(const engine::Vector3& actual, engine::Vector3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-5);
        EXPECT_NEAR(actual.y, expected.y, 1e-5);
        EXPECT_NEAR(actual.z, expected.z, 1e-5);
    }
};

TEST_F(Cells, WorldPositionsCentreTheBoard) {
    Build(R"({"width": 12, "height": 10})");
    // Cells are 0.7 apart around the origin: with 12 columns and 10 rows, x is (0 - 5.5) * 0.7 =
    // -3.85 and y is (0 - 4.5) * 0.7 = -3.15.
    ExpectAt(SlotAt(0, 0)->transform().position(), {-3.85f, -3.15f, 0});
    ExpectAt(SlotAt(11, 9)->transform().position(), {3.85f, 3.15f, 0});
    EXPECT_EQ(scene().Find("Slot_11x9"), &SlotAt(11, 9)->gameObject());
    EXPECT_EQ(SlotAt(12, 0), nullptr);
    EXPECT_EQ(SlotAt(-1, 0), nullptr);
}

TEST_F(Cells, WallsSitBetweenTheirCellsAndCutLinks) {
    // 9 x 9: a vertical wall between (3, 4) and (4, 4), a horizontal one between (4, 3) and (4, 4).
    Build(R"({"width": 9, "height": 9, "wallV": )" + Layer(9, 9, '.', {{3, 4, '|'}}) +
          R"(, "wallH": )" + WallHLayer(9, 9, {{4, 3, '_'}}) + "}");
    engine::GameObject* v = scene().Find("WallV_3x4");
    engine::GameObject* h = scene().Find("WallH_4x3");
    ASSERT_TRUE(v && h);
    // Halfway between the two cells: column 3 is at x = -0.7 and column 4 at 0, so the wall stands
    // at -0.35.
    ExpectAt(v->transform().position(), {-0.35f, 0, 0});
    ExpectAt(h->transform().position(), {0, -0.35f, 0});
    // The bar's picture lies along x: the wall right of a cell stands up, the one above lies flat.
    EXPECT_FLOAT_EQ(std::fmod(v->transform().rotation() + 360, 180), 90);
    // Taking the remainder by 180 treats half turns as equal: -90 becomes 270 and then 90, so a
    // bar turned either way passes.
    EXPECT_FLOAT_EQ(std::fmod(h->transform().rotation() + 360, 180), 0);
    EXPECT_EQ(v->parent(), &SlotAt(3, 4)->gameObject());
    EXPECT_EQ((*SlotAt(3, 4))[Side::Right], nullptr);
    EXPECT_EQ((*SlotAt(4, 4))[Side::Left], nullptr);
    EXPECT_EQ((*SlotAt(4, 3))[Side::Top], nullptr);
    EXPECT_EQ((*SlotAt(4, 4))[Side::Bottom], nullptr);
    // Walls are stored under their left cell (vertical) or lower cell (horizontal).
    EXPECT_TRUE(board().field->wallsV[3][4]);
    EXPECT_TRUE(board().field->wallsH[4][3]);
}

TEST_F(Cells, DiagonalsAreCutOnlyByTwoWallsFormingTheCorner) {
    Build(R"({"width": 6, "height": 6, "wallV": )" + Layer(6, 6, '.', {{2, 3, '|'}}) + "}");
    Slot& cell = *SlotAt(2, 3);
    EXPECT_EQ(cell[Side::Right], nullptr);
    EXPECT_EQ((*SlotAt(3, 3))[Side::Left], nullptr);
    EXPECT_EQ(cell[Side::TopRight], SlotAt(3, 4)) << "a single wall leaves diagonals open";

    // A second, horizontal wall above (2, 3) closes the corner.
    cell.SetWall(Side::Top);
    // The same wall is set from its other side too, because each cell has its own wall mask and
    // links.
    SlotAt(2, 4)->SetWall(Side::Bottom);
    EXPECT_EQ(cell[Side::TopRight], nullptr);
    EXPECT_EQ((*SlotAt(3, 4))[Side::BottomLeft], nullptr);
    // Only the top wall touches this corner, so the diagonal on the other side stays open.
    EXPECT_EQ(cell[Side::TopLeft], SlotAt(1, 4));
    EXPECT_EQ((*SlotAt(2, 4))[Side::Bottom], nullptr);
}

TEST_F(Cells, CornerAndMissingNeighbours) {
    Build(R"({"width": 4, "height": 4, "slot": ["####", "####", ".###", "####"]})");
    const Slot& corner = *SlotAt(0, 0);
    // These five sides all point off the board from its bottom left cell.
    for (Side s : {Side::Bottom, Side::Left, Side::BottomLeft, Side::BottomRight, Side::TopLeft})
        EXPECT_EQ(corner[s], nullptr);
    EXPECT_EQ(corner[Side::Right], SlotAt(1, 0));
    // The missing cell above does not close the diagonal past it.
    EXPECT_EQ(corner[Side::TopRight], SlotAt(1, 1));
    EXPECT_EQ(corner[Side::Top], nullptr) << "(0, 1) is missing";
    EXPECT_EQ(SlotAt(0, 1), nullptr);
    EXPECT_THROW(corner[Side::Null], std::logic_error);
}

TEST_F(Cells, AWallTouchingAMissingCellDisappearsAndCutsNothing) {
    // The level loader refuses such walls; boards built from other sources still cope.
    LevelProfile level;
    // Profile rows count from the top, so row r is board y = 3 - 1 - r: row 1 stays 1, and row 0
    // becomes 2.
    level.width = 4;
    level.height = 3;
    level.SetSlot(3, 1, false);  // board (3, 1)
    level.SetWallV(2, 1, true);  // between board (2, 1) and the missing (3, 1)
    level.SetWallV(1, 0, true);  // between board (1, 2) and (2, 2)
    BuildProfile(level);
    RunFrame();
    EXPECT_EQ(scene().Find("WallV_2x1"), nullptr);
    // The control: a wall between two existing cells is still built, so the missing one above is
    // not just a failure to build walls.
    EXPECT_NE(scene().Find("WallV_1x2"), nullptr);
    EXPECT_EQ((*SlotAt(2, 1))[Side::TopRight], SlotAt(3, 2));
    EXPECT_FALSE(SlotAt(2, 1)->wallMask[static_cast<int>(Side::Right)]);
}

TEST_F(Cells, MovingAChipBetweenHoldersEmptiesTheFirst) {
    Build(R"({"width": 3, "height": 3, "generator": ["...", "...", "..."], "chip": ["123", "-45", "612"]})");
    Chip* c = ChipAt(1, 1);
    SlotForChip& from = *SlotAt(1, 1)->slotForChip;
    SlotForChip& to = *SlotAt(0, 1)->slotForChip;
    // No frame runs between this call and the checks, so both holders, the chip's parent and the
    // field's grid must be up to date at once. In the grid, -1 marks the emptied cell.
    to.SetChip(c);
    EXPECT_EQ(from.GetChip(), nullptr);
    EXPECT_EQ(to.GetChip(), c);
    EXPECT_EQ(c->parentSlot.get(), &to);
    EXPECT_EQ(board().field->chips[1][1], -1);
    EXPECT_EQ(board().field->chips[0][1], c->id);
    EXPECT_EQ(c->gameObject().parent(), &to.gameObject());
}

TEST(Teleport, NumbersAreProfileCellsInRowsOfTwelve) {
    LevelProfile nineRows;
    nineRows.height = 9;
    LevelProfile::SetMain(&nineRows);
    EXPECT_EQ(SlotTeleport::ConvertIDtoPosition(1), (int2{0, 8}));
    // Numbers start at 1: 14 - 1 = 13 is one full row of 12 plus 1, so column 1 of the second row
    // from the top, which is y = 9 - 1 - 1 = 7.
    EXPECT_EQ(SlotTeleport::ConvertIDtoPosition(14), (int2{1, 7}));
    EXPECT_EQ(SlotTeleport::ConvertIDtoPosition(12), (int2{11, 8}));
    EXPECT_EQ(SlotTeleport::ConvertIDtoPosition(LevelProfile::TeleportNumber(2, 0)), (int2{2, 8}));
    // The profile is a local, so the global pointer must be cleared before it goes out of scope.
    LevelProfile::SetMain(nullptr);
}

// Column 0 feeds column 2 through a teleport from its bottom cell to the top
// of column 2; the missing middle column keeps chips from sliding back.
class Teleports : public testing_support::BoardTest {
protected:
    // Teleport ends are given as column and row from the top: from [0, 2] is board (0, 0), and to
    // [2, 0] is board (2, 2). With the generators off, the chips given are the only ones.
    void BuildColumns(const char* chips) {
        BuildOnly(std::string(R"({"width": 3, "height": 3, "slot": ["#.#", "#.#", "#.#"],)") +
                  R"("generator": ["...", "...", "..."], "teleports": [{"from": [0, 2], "to": [2, 0]}], "chip": )" +
                  chips + "}");
    }
    // Valid only after BuildColumns, since the component sits on the source cell.
    SlotTeleport& teleport() { return *SlotAt(0, 0)->gameObject().GetComponent<SlotTeleport>(); }
};

TEST_F(Teleports, FireOnlyAtRestAtMostEveryDelayAndIntoEmptyTargets) {
    BuildColumns(R"(["1--", "2--", "3--"])");
    const int bottom = ChipAt(0, 0)->id, middle = ChipAt(0, 1)->id, top = ChipAt(0, 2)->id;
    std::vector<float> fired;
    float last = teleport().lastTime;
    bool firedWhileTravelling = false;
    for (int frame = 0; frame < 600 && fired.size() < 3; ++frame) {
        Chip* c = ChipAt(0, 0);
        const bool travelling =
            c && !engine::SamePosition(c->transform().position(), SlotAt(0, 0)->transform().position());
        // The chip is looked at before the frame, because a firing shows only afterwards, when
        // that chip may already have left the cell.
        RunFrame();
        if (teleport().lastTime != last) {
            last = teleport().lastTime;
            fired.push_back(last);
            firedWhileTravelling |= travelling;
        }
    }
    EXPECT_TRUE(SlotAt(2, 2)->teleportTarget);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_FALSE(firedWhileTravelling);
    // Each chip must also fall out of the target before the next may come in.
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_GE(fired[i] - fired[i - 1], 0.15f - 1e-4f);
    ASSERT_TRUE(RunUntilRest());
    RunSeconds(1);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(ChipAt(0, y), nullptr);
    ASSERT_TRUE(ChipAt(2, 0) && ChipAt(2, 1) && ChipAt(2, 2));
    // The bottom chip goes first and falls furthest, so the column keeps its order.
    EXPECT_EQ(ChipAt(2, 0)->id, bottom) << "column 0 moved over in the order it rested";
    EXPECT_EQ(ChipAt(2, 1)->id, middle);
    EXPECT_EQ(ChipAt(2, 2)->id, top);
    EXPECT_EQ(ChipAt(2, 2)->transform().localScale(), engine::Vector3(1.0f)) << "grown back to full size";
    EXPECT_EQ(session().gravity(), 0);
}

TEST_F(Teleports, HoldWhileTheTargetIsOccupiedOrGravityIsNotAllowed) {
    BuildColumns(R"(["1-4", "2-5", "3-6"])");
    ASSERT_TRUE(RunUntilRest());
    RunSeconds(1);
    // The time still holds its starting value of -10, which shows that the teleport has not fired
    // at all.
    EXPECT_EQ(teleport().lastTime, -10) << "the target stayed occupied";

    // Matches resolving with nothing falling: no teleport either.
    RemoveChip(2, 2);
    // The target is now empty, so this hold on the matching counter is what must keep the teleport
    // from firing for the next second.
    BusyHold matching(Busy::Matching);
    RunSeconds(1);
    EXPECT_EQ(teleport().lastTime, -10);
    matching.Lower();
    RunSeconds(0.5);
    EXPECT_NE(teleport().lastTime, -10);
    // The chip leaves from the bottom and the two above fall by one, so the gap shows at the top.
    EXPECT_EQ(ChipAt(0, 2), nullptr) << "column 0 gave one chip";
    EXPECT_NE(ChipAt(2, 2), nullptr);
}

}  // namespace

namespace {

class TeleportAnimation : public testing_support::BoardTest {};

TEST_F(TeleportAnimation, IntoAnOccupiedTargetShrinksThenRegrowsInPlace) {
    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["12"]})");
    Chip& c = *ChipAt(0, 0);
    // With no teleport in the level, this tests the animation's own handling of an occupied
    // target.
    AnimationAssistant::main()->TeleportChip(&c, SlotAt(1, 0));
    RunFrames(3);
    // Without this check the test would also pass if the animation never started, since the chip
    // ends where it began at full size.
    EXPECT_LT(c.transform().localScale().x, 1.0f) << "shrinking";
    RunSeconds(1);
    EXPECT_EQ(ChipAt(0, 0), &c);
    EXPECT_EQ(c.transform().localScale(), engine::Vector3(1.0f));
    EXPECT_EQ(scene().Find("Lightning"), nullptr) << "no bolt without a move";
}

TEST_F(TeleportAnimation, AMoveDrawsABoltThatFadesWhenItsEndGoes) {
    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["1-"]})");
    Chip& c = *ChipAt(0, 0);
    AnimationAssistant::main()->TeleportChip(&c, SlotAt(1, 0));
    // The bolt is looked for only once the chip has reached the target cell.
    ASSERT_TRUE(RunUntil([&] { return ChipAt(1, 0) == &c; }, 30));
    RunFrame();  // the bolt settles in on its first frame
    ASSERT_NE(scene().Find("Lightning"), nullptr);
    EXPECT_EQ(scene().Find("Lightning")->parent(), scene().Find("Slots"));
    ASSERT_TRUE(RunUntil([&] { return scene().Find("Lightning") == nullptr; }, 60));
    // Gives the chip time to finish growing and settle before its size and place are compared.
    RunSeconds(0.5);
    EXPECT_EQ(c.transform().localScale(), engine::Vector3(1.0f));
    EXPECT_TRUE(engine::SamePosition(c.transform().position(), SlotAt(1, 0)->transform().position()));
}

}  // namespace
