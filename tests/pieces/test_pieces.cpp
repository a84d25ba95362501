/*
 * Builds tiny boards from level JSON and drives sugar, stones and weeds through their removal. A
 * test places a piece or hits a cell, runs frames until the scene has settled, then checks the
 * board, the session's counters and the list of living weeds. Pieces may be destroyed while frames
 * run, so references that turn false are taken beforehand and tested instead of the objects.
 */
#include <gtest/gtest.h>

#include "pieces/Weed.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/SessionStateSetup.hpp"

using testing_support::Layer;

namespace {

class Pieces : public testing_support::BoardTest {};

TEST_F(Pieces, SugarLeavesOnlyWhenItRestsOnAnExit) {
    Build(R"({"width": 1, "height": 3, "target": "SugarDrop", "targetSugarDropsCount": 1,)"
          R"("generator": [".", ".", "."], "chip": ["-", "-", "-"], "sugarDrop": [".", ".", "S"]})");
    // Rows of a layer are listed from the top down, so the S in the last row marks (0, 0) as the
    // exit.
    ASSERT_TRUE(SlotAt(0, 0)->sugarDropSlot);
    SessionStateSetup::targetSugarDropsCount(session()) = 1;
    Chip& sugar = *board().GetSugarChip(0, 2, SlotAt(0, 2)->transform().position());
    engine::Ref<Chip> ref(sugar);
    // It falls through the column and is taken only once it rests on the exit.
    ASSERT_TRUE(RunUntil([&] { return sugar.destroing(); }, 300));
    EXPECT_FALSE(sugar.move());
    EXPECT_EQ(session().targetSugarDropsCount(), 0);
    EXPECT_TRUE(sugar.destroyable());
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 60 * 10));
    EXPECT_EQ(session().targetSugarDropsCount(), 0) << "counted once";
}

TEST_F(Pieces, AStoneLastsAsLongAsItsShrinkingClip) {
    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["1S"]})");
    Chip& stone = *ChipAt(1, 0);
    engine::Ref<Chip> ref(stone);
    const float clip = stone.gameObject().GetComponent<engine::Animation>()->GetLength("Minimizing");
    board().BlockCrush(0, 0, true);
    EXPECT_EQ(session().matching(), 1);
    const float start = scene().time().time();
    ASSERT_TRUE(RunUntil([&] { return !ref; }, 120));
    // Removal takes at least 0.1 s even if the clip is shorter; the 1e-3 absorbs rounding in the
    // float clock.
    EXPECT_GE(scene().time().time() - start, std::max(clip, 0.1f) - 1e-3f);
    EXPECT_EQ(session().matching(), 0);
    EXPECT_EQ(ChipAt(1, 0), nullptr);
    EXPECT_NE(scene().Find("StoneCrush"), nullptr) << "its crush effect plays on";
}

TEST_F(Pieces, WeedsSpreadToFreeNeighboursOnly) {
    // A weed walled into its corner cannot spread; the open one can, but never onto sugar.
    Build(R"({"width": 3, "height": 3, "block": ["W..", "...", "..."], "wallV": ["|..", "...", "..."], "wallH": )" +
          testing_support::WallHLayer(3, 3, {{0, 1, '_'}}) + "}");
    Weed::Grow();
    RunFrame();
    EXPECT_EQ(Weed::all.size(), 1u) << "walls stop growth";

    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["-1"], "block": ["W."]})");
    engine::Ref<Chip> ref(ChipAt(1, 0));
    // Read before Grow, because the piece and its id are gone once the weed has covered it.
    const size_t colour = static_cast<size_t>(ref->id);
    Weed::Grow();
    RunFrame();
    // One original weed plus one grown: the walled weed of the previous board is no longer in the
    // shared list.
    EXPECT_EQ(Weed::all.size(), 2u);
    EXPECT_FALSE(ref) << "the piece under the new weed is removed silently";
    EXPECT_EQ(session().countOfEachTargetCount()[colour], -1) << "a colour goal still counts it";
    ASSERT_NE(scene().Find("New_Weed"), nullptr);
    EXPECT_FALSE(SlotAt(1, 0)->gravity);
    EXPECT_EQ(SlotAt(1, 0)->GetBlock(), Weed::all.back());

    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["--"], "block": ["W."]})");
    RemoveChip(1, 0);
    board().GetSugarChip(1, 0, SlotAt(1, 0)->transform().position());
    Weed::Grow();
    RunFrame();
    EXPECT_EQ(Weed::all.size(), 1u) << "sugar is never overgrown";
}

TEST_F(Pieces, AWeedHitRecordsTheSwapAndFreesTheCell) {
    Build(R"({"width": 2, "height": 1, "generator": [".."], "chip": ["-1"], "block": ["W."]})");
    SessionStateSetup::swapEvent(session()) = 4;
    session().EventCounter();
    // Both hits fall into the event opened above: this one reaches the weed from the neighbouring
    // cell, the next names the weed's own cell.
    board().BlockCrush(1, 0, true);
    board().BlockCrush(0, 0, false);  // a second hit in the same event is ignored
    EXPECT_EQ(Weed::lastSwapWithCrush, 4);
    RunFrame();
    EXPECT_TRUE(Weed::all.empty());
    EXPECT_TRUE(SlotAt(0, 0)->gravity);
}

}  // namespace
