#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "board/SlotGravity.hpp"
#include "pieces/Block.hpp"
#include "pieces/Branch.hpp"
#include "board/Jelly.hpp"
#include "board/ParticleEffect.hpp"
#include "pieces/Weed.hpp"
#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "session/AnimationAssistant.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::PatternChips;

namespace {

class Obstacles : public testing_support::BoardTest {
protected:
    // Break effects of one template still playing.
    int Effects(const std::string& name) {
        int n = 0;
        for (ParticleEffect* e : scene().FindObjectsOfType<ParticleEffect>())
            if (e->gameObject().name() == name) ++n;
        return n;
    }
    int FieldBlock(int x, int y) { return board().field->blocks[x][y]; }
    std::string Picture(const engine::Component& c) { return c.gameObject().GetComponent<engine::SpriteRenderer>()->sprite; }
};

TEST_F(Obstacles, ABlockLosesOneLevelPerEventAndFreesItsColumnWithTheLast) {
    Build(R"({"width": 1, "height": 3, "chip": ["?", "?", "-"], "block": [".", "3", "."]})");
    Block& block = *dynamic_cast<Block*>(SlotAt(0, 1)->GetBlock());
    EXPECT_TRUE(SlotAt(0, 0)->GetShadow()) << "the block starves the cell below";
    EXPECT_EQ(ChipAt(0, 0), nullptr);
    EXPECT_EQ(Picture(block), "Block3");

    // Obstacles are born before the board's own event, the first in which a hit counts;
    // every hit in play comes in a later event (a swap, a match, a booster).
    ASSERT_EQ(session().eventCount, 1);
    board().BlockCrush(0, 1, false);
    EXPECT_EQ(block.level, 2);
    board().BlockCrush(0, 1, false);  // a bomb and a match in one event: one level
    board().BlockCrush(0, 0, true);
    EXPECT_EQ(block.level, 2);
    EXPECT_EQ(FieldBlock(0, 1), 2);
    EXPECT_EQ(Picture(block), "Block2");
    EXPECT_EQ(Effects("BlockCrush"), 1);

    session().EventCounter();
    board().BlockCrush(0, 0, true);  // a match next to it
    EXPECT_EQ(block.level, 1);
    EXPECT_EQ(Picture(block), "Block1");
    session().EventCounter();
    board().BlockCrush(0, 1, false);
    EXPECT_EQ(FieldBlock(0, 1), 0);
    EXPECT_TRUE(SlotAt(0, 1)->gravity);
    EXPECT_FALSE(SlotAt(0, 0)->GetShadow()) << "fed again at once";
    // A later event in the same frame finds the broken block still on its cell.
    session().EventCounter();
    board().BlockCrush(0, 1, false);
    EXPECT_EQ(FieldBlock(0, 1), 0);
    EXPECT_EQ(Effects("BlockCrush"), 3);

    RunSeconds(2);
    EXPECT_EQ(scene().FindObjectOfType<Block>(), nullptr);
    EXPECT_NE(ChipAt(0, 1), nullptr);
    EXPECT_NE(ChipAt(0, 0), nullptr) << "the generator feeds the freed column";
}

TEST_F(Obstacles, ABranchCagesItsPieceUntilOneHitOnItsOwnCell) {
    Build(R"({"width": 1, "height": 2, "generator": [".", "."], "chip": ["1", "-"], "block": ["B", "."]})");
    Chip& caged = *ChipAt(0, 1);
    RunSeconds(1);
    EXPECT_EQ(ChipAt(0, 0), nullptr) << "a caged piece does not fall";
    EXPECT_FALSE(SlotAt(0, 1)->slotGravity->enabled());

    session().EventCounter();
    board().BlockCrush(0, 0, true);  // a match beside it does not reach a branch
    RunFrame();
    ASSERT_NE(SlotAt(0, 1)->GetBlock(), nullptr);
    EXPECT_EQ(Effects("BranchCrush"), 0);

    session().EventCounter();
    SlotAt(0, 1)->CrushChip();  // a match through its own piece
    EXPECT_EQ(ChipAt(0, 1), &caged) << "the piece survives the hit that frees it";
    EXPECT_FALSE(caged.destroing());
    EXPECT_EQ(FieldBlock(0, 1), 0);
    // More matches resolved in the same frame: the broken branch takes no second hit,
    // and the piece is not destroyed through it either.
    session().EventCounter();
    SlotAt(0, 1)->CrushChip();
    board().BlockCrush(0, 1, false);
    EXPECT_FALSE(caged.destroing());
    EXPECT_EQ(Effects("BranchCrush"), 1);

    RunSeconds(1);
    EXPECT_EQ(scene().FindObjectOfType<Branch>(), nullptr);
    EXPECT_TRUE(SlotAt(0, 1)->slotGravity->enabled());
    EXPECT_EQ(ChipAt(0, 0), &caged) << "freed, the piece falls like any other";
}

// Next to two weeds a cell is a candidate twice: of "W.W." the cell between the
// weeds is chosen two times in three, the one on the right once.
TEST_F(Obstacles, ACellNextToTwoWeedsIsTwiceAsLikelyToBeOvergrown) {
    Build(R"({"width": 4, "height": 1, "generator": ["...."], "chip": ["----"], "block": ["W.W."]})");
    int between = 0;
    const int trials = 90;
    for (int i = 0; i < trials; ++i) {
        Weed::Grow();
        ASSERT_EQ(Weed::all.size(), 3u);
        Weed& grown = *Weed::all.back();
        const int x = grown.slot->x;
        ASSERT_TRUE(x == 1 || x == 3) << x;
        ASSERT_EQ(FieldBlock(x, 0), 4) << "a grown weed is in the field";
        between += x == 1;
        session().EventCounter();
        grown.BlockCrush();
        EXPECT_EQ(FieldBlock(x, 0), 0) << "a destroyed weed leaves it";
        RunFrame();
    }
    // 60 expected; choosing among distinct cells would give 45.
    EXPECT_GE(between, 51);
    EXPECT_LE(between, 69);
}

// The weed's new cell cuts its column: the cell below is fed by sliding from then on.
TEST_F(Obstacles, AWeedThatSpreadsLeavesTheCellBelowItToSlidingPieces) {
    Build(R"({"width": 3, "height": 3, "block": ["W..", "3..", "..."]})");
    ASSERT_FALSE(SlotAt(1, 1)->GetShadow());
    Weed::Grow();  // the only free neighbour of the weed is (1, 2)
    ASSERT_NE(SlotAt(1, 2)->GetBlock(), nullptr);
    EXPECT_TRUE(SlotAt(1, 1)->GetShadow());
    RemoveChip(1, 1);
    RunSeconds(2);
    EXPECT_NE(ChipAt(1, 1), nullptr) << "a piece from the fed column beside slides in";
}

// A weed destroyed in the cascade of a swap means that swap grows none.
TEST_F(Obstacles, ASwapThatCrushesAWeedLetsNoWeedGrow) {
    Build(R"({"width": 6, "height": 4, "block": ["W.....", "......", "...W..", "......"], "chip": )" +
          PatternChips(6, 4, {{2, 0, '1'}, {3, 0, '1'}, {5, 0, '1'}, {4, 1, '1'}}) + "}");
    session().StartRoutine(session().IllnessRoutine());
    session().StartRoutine(session().FindingSolutionsRoutine());
    RunSeconds(2);
    ChipAt(4, 1)->Swap(Side::Bottom);  // a line in row 0 under the weed at (3, 1)
    ASSERT_TRUE(RunUntil([&] { return Weed::all.size() == 1u; }, 60 * 3)) << "the match crushes the weed next to it";
    RunSeconds(5);
    EXPECT_EQ(Weed::all.size(), 1u);
    EXPECT_EQ(scene().Find("New_Weed"), nullptr);
}

struct TeleportCase {
    const char* name;
    char obstacle;
};

// Named in test listings (and so in ctest) by the case, not by its bytes.
void PrintTo(const TeleportCase& c, std::ostream* os) { *os << c.name; }

class TeleportTargets : public Obstacles, public testing::WithParamInterface<TeleportCase> {};

// The target (1, 0) is fed by the teleport alone; while an obstacle fills it, nothing goes in.
TEST_P(TeleportTargets, NeverPutAPieceUnderAnObstacle) {
    Build(std::string(R"({"width": 2, "height": 2, "slot": ["#.", "##"], "generator": ["G.", ".."],)") +
          R"( "block": ["..", ".)" + GetParam().obstacle + R"("], "teleports": [{"from": [0, 0], "to": [1, 1]}]})");
    RunSeconds(2);
    EXPECT_EQ(ChipAt(1, 0), nullptr);
    session().EventCounter();
    board().BlockCrush(1, 0, false);
    RunSeconds(2);
    EXPECT_NE(ChipAt(1, 0), nullptr) << "the teleport fills the freed cell";
}

INSTANTIATE_TEST_SUITE_P(Table, TeleportTargets,
                         testing::Values(TeleportCase{"Block", '1'}, TeleportCase{"Weed", 'W'}),
                         [](const auto& info) { return std::string(info.param.name); });

// A weed that grows onto the target while the piece shrinks away keeps the piece at home.
TEST_F(Obstacles, ATeleportOvergrownInFlightLeavesItsPieceWhereItWas) {
    BuildOnly(R"({"width": 3, "height": 2, "slot": ["#..", "###"], "generator": ["G..", "..."],)"
              R"( "chip": ["???", "?-?"], "block": ["...", "..W"], "teleports": [{"from": [0, 0], "to": [1, 1]}]})");
    ASSERT_TRUE(RunUntil([] { return AnimationAssistant::main()->teleporting() > 0; }, 600));
    Weed::Grow();  // (1, 0) is the weed's only free neighbour
    ASSERT_NE(SlotAt(1, 0)->GetBlock(), nullptr);
    RunSeconds(2);
    EXPECT_EQ(ChipAt(1, 0), nullptr);
    EXPECT_NE(ChipAt(0, 1), nullptr);
}

TEST_F(Obstacles, JellyLosesALayerWithEveryHitEvenInOneEvent) {
    Build(R"({"width": 1, "height": 1, "generator": ["."], "jelly": ["3"]})");
    Jelly& jelly = *SlotAt(0, 0)->GetJelly();
    EXPECT_EQ(Picture(jelly), "Jelly3");
    board().JellyCrush(0, 0);
    EXPECT_EQ(jelly.level, 2);
    EXPECT_EQ(Picture(jelly), "Jelly2");
    board().JellyCrush(0, 0);  // a cross bomb on its own cell hits twice
    board().JellyCrush(0, 0);
    board().JellyCrush(0, 0);  // gone already: nothing more to break
    EXPECT_EQ(Effects("JellyCrush"), 3);
    RunFrame();
    EXPECT_EQ(scene().Find("Jelly_0x0"), nullptr);
    EXPECT_EQ(SlotAt(0, 0)->GetJelly(), nullptr);
    board().JellyCrush(0, 0);  // no jelly, no effect
    EXPECT_EQ(Effects("JellyCrush"), 3);
}

// Level files allow up to nine layers; each count has its own picture.
TEST_F(Obstacles, EveryJellyLevelOfTheFormatShowsItsOwnPicture) {
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        Build(R"({"width": 1, "height": 1, "generator": ["."], "jelly": [")" + std::to_string(level) + R"("]})");
        EXPECT_EQ(Picture(*SlotAt(0, 0)->GetJelly()), "Jelly" + std::to_string(level));
    }
}

}  // namespace
