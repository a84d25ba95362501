/*
 * Checks that work on the board can be cut short without leaving the session's busy counters, the
 * links between cells and pieces, or the field's records out of step. The table-driven cases start
 * an activity, interrupt the object that runs it, wait for rest and, for swaps, try another one.
 * The later tests replace the board under moving pieces, or hit a cell and read both ends of its
 * link. Several run just a few frames first, so that the work has begun but not finished when it
 * is disturbed. Cell coordinates count y from the bottom, while the level text lists its top row
 * first.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/ChipKind.hpp"
#include "board/SlotGravity.hpp"
#include "pieces/Block.hpp"
#include "pieces/Branch.hpp"
#include "platform/GameObject.hpp"
#include "session/AnimationAssistant.hpp"
#include "board/BusyHold.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::PatternChips;

namespace {

// Whatever interrupts a piece's work (its routine stopped, its object hidden or
// destroyed) gives back every busy counter it raised: a counter left raised
// would freeze the board for good.
enum class Activity { Swap, Removal, Fall, Teleport };
enum class Interruption { Stop, Hide, Destroy };

struct InterruptCase {
    const char* name;
    Activity activity;
    Interruption interruption;
};

// Column 0 feeds column 2 through a teleport at its bottom.
constexpr const char* kTeleportLevel =
    R"({"width": 3, "height": 3, "slot": ["#.#", "#.#", "#.#"], "generator": ["...", "...", "..."],
        "teleports": [{"from": [0, 2], "to": [2, 0]}], "chip": ["1--", "2--", "3--"]})";

class Interrupted : public testing_support::BoardTest, public testing::WithParamInterface<InterruptCase> {
protected:

    // Starts the activity and returns the object whose components do the work.
    engine::GameObject& Start(Activity activity) {
        // Swaps and teleports run on the shared animator's object, removals and falls on the
        // piece's own, so the object returned decides what the interruption hits. Each case checks
        // that its counter is up first; otherwise the test could pass with nothing to give back.
        switch (activity) {
            case Activity::Swap: {
                BuildPattern();
                ChipAt(0, 0)->Swap(Side::Right);
                RunFrames(3);
                EXPECT_EQ(session().animate(), 1);
                EXPECT_TRUE(AnimationAssistant::main()->swaping);
                return AnimationAssistant::main()->gameObject();
            }
            case Activity::Removal: {
                BuildPattern();
                Chip& c = *ChipAt(1, 1);
                c.DestroyChip();
                RunFrame();
                EXPECT_EQ(session().matching(), 1);
                return c.gameObject();
            }
            case Activity::Fall: {
                BuildPattern();
                Chip& c = *ChipAt(1, 2);
                // Lifting a resting piece one unit above its cell makes it fall back, so no cell
                // has to be emptied to start a fall.
                c.transform().SetPosition(c.transform().position() + engine::Vector3(0, 1, 0));
                RunFrames(2);
                EXPECT_TRUE(c.move());
                EXPECT_EQ(session().gravity(), 1);
                return c.gameObject();
            }
            case Activity::Teleport: {
                BuildOnly(kTeleportLevel);
                EXPECT_TRUE(RunUntil([] { return AnimationAssistant::main()->teleporting() > 0; }, 120));
                RunFrame();
                // At least one rather than exactly one, because other pieces of column 0 may be
                // falling while this one is in flight.
                EXPECT_GE(session().gravity(), 1);
                return AnimationAssistant::main()->gameObject();
            }
        }
        // Reached only by a value outside the enum, since each case above returns; a function
        // returning a reference has nothing to give back here.
        throw std::logic_error("unknown activity");
    }

    void BuildPattern() {
        Build(R"({"width": 3, "height": 3, "generator": ["...", "...", "..."], "chip": )" + PatternChips(3, 3) +
              "}");
    }
};

TEST_P(Interrupted, GivesEveryCounterBack) {
    const InterruptCase c = GetParam();
    engine::GameObject& owner = Start(c.activity);
    switch (c.interruption) {
        case Interruption::Stop:
            // The caller knows the object but not which component runs the routine, so the
            // routines of all of them are stopped.
            for (const auto& component : owner.components()) component->StopAllRoutines();
            break;
        case Interruption::Hide: owner.SetActive(false); break;
        case Interruption::Destroy: scene().Destroy(&owner); break;
    }
    // A counter that stays raised keeps the board from resting within the 600 frames, and the
    // message tells which of the three it was.
    ASSERT_TRUE(RunUntilRest(600)) << "animate " << session().animate() << ", matching " << session().matching()
                                   << ", gravity " << session().gravity();
    // The animator may be gone here, as the destroyed swap case removes the very object it lives
    // on.
    if (AnimationAssistant* animator = AnimationAssistant::main()) {
        EXPECT_FALSE(animator->swaping);
        EXPECT_EQ(animator->teleporting(), 0);
    }

    // The board still plays: a later swap is taken.
    if (c.interruption == Interruption::Hide) owner.SetActive(true);
    // Left out after a destroy because a swap needs the animator. The pieces used lie in row 1,
    // clear of the interrupted swap in row 0.
    if (c.activity == Activity::Swap && c.interruption != Interruption::Destroy) {
        Chip* a = ChipAt(0, 1);
        ASSERT_NE(a, nullptr);
        a->Swap(Side::Right);
        // Read without running a frame: an accepted swap raises the counter within the call
        // itself.
        EXPECT_EQ(session().animate(), 1) << "the next swap is refused";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Interrupted,
                         testing::Values(InterruptCase{"StoppedSwap", Activity::Swap, Interruption::Stop},
                                         InterruptCase{"HiddenSwap", Activity::Swap, Interruption::Hide},
                                         InterruptCase{"DestroyedSwap", Activity::Swap, Interruption::Destroy},
                                         InterruptCase{"StoppedRemoval", Activity::Removal, Interruption::Stop},
                                         InterruptCase{"HiddenRemoval", Activity::Removal, Interruption::Hide},
                                         InterruptCase{"DestroyedRemoval", Activity::Removal, Interruption::Destroy},
                                         InterruptCase{"HiddenFall", Activity::Fall, Interruption::Hide},
                                         InterruptCase{"DestroyedFall", Activity::Fall, Interruption::Destroy},
                                         InterruptCase{"StoppedTeleport", Activity::Teleport, Interruption::Stop},
                                         InterruptCase{"HiddenTeleport", Activity::Teleport, Interruption::Hide}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A board replaced while its pieces are in flight --------------------------

class Rebuild : public testing_support::BoardTest {
protected:
    // Every cell's piece is the one the field records.
    void ExpectFieldMatchesCells() {
        // Needs a board with a piece in every cell. A failed ASSERT leaves only this helper, and
        // the calling test carries on.
        for (int x = 0; x < board().width(); ++x)
            for (int y = 0; y < board().height(); ++y) {
                const Chip* c = ChipAt(x, y);
                ASSERT_NE(c, nullptr) << x << "x" << y;
                EXPECT_EQ(board().field->chips[x][y], c->id) << x << "x" << y;
                EXPECT_EQ(c->parentSlot.get(), SlotAt(x, y)->slotForChip.get());
            }
    }
};

TEST_F(Rebuild, ATeleportInFlightNeverWritesTheNewBoard) {
    BuildOnly(kTeleportLevel);
    ASSERT_TRUE(RunUntil([] { return AnimationAssistant::main()->teleporting() > 0; }, 120));
    EXPECT_FALSE(session().CanIWait()) << "a piece in flight keeps the board busy";
    RunFrame();

    Build(R"({"width": 3, "height": 3})");
    EXPECT_EQ(AnimationAssistant::main()->teleporting(), 0);
    // Gives a leftover of the old flight time to land before cells and records are compared.
    RunSeconds(1);
    ExpectFieldMatchesCells();
}

TEST_F(Rebuild, ASwapPausedAndQuitLeavesTheNextLevelAlone) {
    Build(R"({"width": 3, "height": 3, "moveCount": 7, "chip": )" + PatternChips(3, 3) + "}");
    ChipAt(0, 0)->Swap(Side::Right);
    RunFrames(2);
    scene().time().SetTimeScale(0);  // the pause page stops game time
    RunFrames(5);
    board().RemoveField();
    EXPECT_FALSE(AnimationAssistant::main()->swaping) << "quitting ends the swap at once, paused or not";
    EXPECT_EQ(session().animate(), 0);
    RunFrame();

    // The move counts differ on purpose: if the old swap finished late and spent a move, 12 would
    // become 11.
    BuildOnly(R"({"width": 3, "height": 3, "moveCount": 12, "chip": )" + PatternChips(3, 3) + "}");
    // Taken while game time still stands, so an event raised by the old swap after time resumes
    // would show as a difference.
    const int events = session().eventCount;
    scene().time().SetTimeScale(1);
    ASSERT_TRUE(RunUntilRest());
    RunSeconds(1);
    EXPECT_EQ(session().movesCount(), 12);
    EXPECT_EQ(session().eventCount, events) << "the old swap ended with its board";
    EXPECT_EQ(session().animate(), 0);
    EXPECT_FALSE(AnimationAssistant::main()->swaping);
    ExpectFieldMatchesCells();

    ChipAt(0, 0)->Swap(Side::Right);
    EXPECT_EQ(session().animate(), 1) << "a new swap is taken";
}

TEST_F(Rebuild, ASwapLosingAPieceEndsWithoutSpendingAMove) {
    Build(R"({"width": 3, "height": 3, "chip": )" + PatternChips(3, 3) + "}");
    Chip& a = *ChipAt(0, 0);
    const int moves = session().movesCount(), events = session().eventCount;
    a.Swap(Side::Right);
    RunFrames(2);
    // The partner goes in mid-swap, while cell (1, 0) still holds it. The survivor must then
    // return to its own cell, in the link as well as in position.
    scene().Destroy(&ChipAt(1, 0)->gameObject());
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(session().movesCount(), moves);
    EXPECT_EQ(session().eventCount, events);
    EXPECT_EQ(ChipAt(0, 0), &a);
    EXPECT_TRUE(engine::SamePosition(a.transform().position(), SlotAt(0, 0)->transform().position()));
}

// ---- The chip-cell pair and shadows ---------------------------------------------

class BoardLinks : public testing_support::BoardTest {};

TEST_F(BoardLinks, ABranchTakingTheHitKeepsBothSidesOfThePair) {
    Build(R"({"width": 3, "height": 1, "block": [".B."]})");
    Chip& caged = *ChipAt(1, 0);
    session().EventCounter();
    SlotAt(1, 0)->CrushChip();
    EXPECT_EQ(SlotAt(1, 0)->GetChip(), &caged) << "the piece survives the hit that breaks its branch";
    EXPECT_EQ(caged.parentSlot.get(), SlotAt(1, 0)->slotForChip.get());
    EXPECT_FALSE(caged.destroing());

    // The next hit destroys it, and both sides let go at once.
    ASSERT_TRUE(RunUntilRest());
    session().EventCounter();
    SlotAt(1, 0)->CrushChip();
    // No frame runs between the hit and these checks, so the link has to be cut by the hit and not
    // at the end of the removal.
    EXPECT_EQ(SlotAt(1, 0)->GetChip(), nullptr);
    EXPECT_EQ(caged.parentSlot.get(), nullptr);
}

TEST_F(BoardLinks, ALateRemovalNeverEmptiesTheCellOfItsSuccessor) {
    Build(R"({"width": 1, "height": 3})");
    Chip& old = *ChipAt(0, 0);
    SlotAt(0, 0)->CrushChip();  // the cell is empty now; the piece plays its removal
    Chip& next = *board().GetNewSimpleChip(0, 0, SlotAt(0, 0)->transform().position(), 1);
    // The old piece lost its cell when it was crushed, so this second release must leave the
    // cell's link to the new piece alone.
    old.ParentRemove();
    EXPECT_EQ(ChipAt(0, 0), &next);
    EXPECT_EQ(next.parentSlot.get(), SlotAt(0, 0)->slotForChip.get());
}

TEST_F(BoardLinks, AnObstacleHitAwayOnAGeneratorLiftsTheShadowAtOnce) {
    Build(R"({"width": 2, "height": 3, "block": ["1.", "..", ".."]})");
    EXPECT_TRUE(SlotAt(0, 0)->GetShadow()) << "the block starves its column";
    EXPECT_FALSE(SlotAt(1, 0)->GetShadow());
    // The block stands in the top row, written first in the level text but y = 2 here. The shadows
    // are read before a frame runs, then again after one, in case an update restores them.
    board().BlockCrush(0, 2, false);
    EXPECT_FALSE(SlotAt(0, 1)->GetShadow());
    EXPECT_FALSE(SlotAt(0, 0)->GetShadow());
    RunFrame();
    EXPECT_FALSE(SlotAt(0, 0)->GetShadow()) << "nothing puts it back once the block is gone";
    ASSERT_TRUE(RunUntilRest());
    EXPECT_NE(ChipAt(0, 2), nullptr) << "the generator feeds the freed column";
}

}  // namespace
