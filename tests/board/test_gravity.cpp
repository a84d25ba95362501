/*
 * Builds small boards from JSON levels and checks where chips end up: what falls, what slides
 * sideways, what stays put and when generators make new pieces. Build settles the board before it
 * returns, so many tests read the resting cells straight away, while the timing tests use
 * BuildOnly or a busy hold and step the frames themselves. Level text lists rows from the top, but
 * SlotAt and ChipAt count y from the bottom, so text row 0 of a board 2 high is y = 1.
 */
#include <gtest/gtest.h>

#include "board/SlotGenerator.hpp"
#include "board/SlotGravity.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/SessionStateSetup.hpp"

using testing_support::Layer;
using testing_support::WallHLayer;

namespace {

class Gravity : public testing_support::BoardTest {
protected:
    bool Shadow(int x, int y) { return SlotAt(x, y)->GetShadow(); }
    int ChipCount() { return static_cast<int>(scene().FindObjectsOfType<Chip>().size()); }
};

TEST_F(Gravity, ShadowsFollowSourcesObstaclesAndWalls) {
    // The one wall lies between y = 2 and y = 1 in column 0, so (0, 2) keeps its generator while
    // both cells beneath lose it.
    Build(R"({"width": 3, "height": 3, "block": ["...", ".1.", "..."], "wallH": )" + WallHLayer(3, 3, {{0, 1, '_'}}) + "}");
    EXPECT_FALSE(Shadow(2, 1)) << "under a generator";
    EXPECT_FALSE(Shadow(1, 2));
    EXPECT_TRUE(Shadow(1, 1)) << "the block cell itself";
    EXPECT_TRUE(Shadow(1, 0)) << "under a block";
    EXPECT_FALSE(Shadow(0, 2));
    EXPECT_TRUE(Shadow(0, 1)) << "a wall above cuts the generator off";
    EXPECT_TRUE(Shadow(0, 0));

    session().EventCounter();
    board().BlockCrush(1, 1, false);
    EXPECT_FALSE(Shadow(1, 0)) << "recomputed when the block goes";
    ASSERT_TRUE(RunUntilRest());
    EXPECT_NE(ChipAt(1, 1), nullptr) << "refilled from above";
}

TEST_F(Gravity, SlidesTakeEitherSideAboutHalfTheTime) {
    // Two shadowed pockets at the bottom corners; the top chip must slide into one.
    const char* level = R"({"width": 3, "height": 2, "slot": [".#.", "###"], "generator": ["...", "..."],)"
                        R"("chip": ["-1-", "-2-"]})";
    int left = 0, right = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        engine::Random::Seed(seed);
        Build(level);
        const bool l = ChipAt(0, 0) != nullptr, r = ChipAt(2, 0) != nullptr;
        ASSERT_NE(l, r) << "exactly one slide, seed " << seed;
        left += l;
        right += r;
        EXPECT_EQ(ChipAt(1, 1), nullptr);
    }
    // Out of 200 slides a fair choice gives about 100 each way with a spread of about 7, so a
    // bound of 70 is some four spreads off and still catches a strong bias.
    EXPECT_GT(left, 70);
    EXPECT_GT(right, 70);
}

TEST_F(Gravity, NoSlideIntoACellThatItsOwnColumnWillFill) {
    // (2, 0) is shadowed, but the chip waiting above it will fall in; (0, 0) is fed by a generator.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        engine::Random::Seed(seed);
        // Chip 3 drops from (2, 1) to (2, 0), so chip 1, resting on chip 2, has only (0, 0) to
        // slide into; both top cells end empty.
        Build(R"({"width": 3, "height": 2, "slot": [".##", "###"], "generator": ["...", "..."],)"
              R"("chip": ["-13", "-2-"]})");
        EXPECT_NE(ChipAt(0, 0), nullptr) << "seed " << seed;
        EXPECT_NE(ChipAt(2, 0), nullptr);
        EXPECT_EQ(ChipAt(1, 1), nullptr);
        EXPECT_EQ(ChipAt(2, 1), nullptr);
    }
    Build(R"({"width": 3, "height": 2, "generator": ["G..", "..."], "chip": ["-1-", "-2-"], "slot": ["##.", "###"]})");
    EXPECT_EQ(ChipAt(1, 1), nullptr);
    EXPECT_NE(ChipAt(2, 0), nullptr) << "the fed side is never taken";
}

TEST_F(Gravity, NoSlideRoundAClosedCorner) {
    const std::string base = R"({"width": 2, "height": 2, "slot": [".#", "##"], "generator": ["..", ".."],)"
                             R"("chip": ["-1", "-2"])";
    Build(base + "}");
    EXPECT_NE(ChipAt(0, 0), nullptr) << "open corner: it slides";
    // The wall stands between (0, 0) and (1, 0). A diagonal needs one open way round the corner:
    // here (0, 1) has no cell, and the way through (1, 0) is walled.
    Build(base + R"(, "wallV": ["..", "|."]})");
    EXPECT_EQ(ChipAt(0, 0), nullptr) << "wall below-left and no cell beside";
    EXPECT_NE(ChipAt(1, 1), nullptr);
}

TEST_F(Gravity, ObstaclesHoldTheChipAbove) {
    Build(R"({"width": 2, "height": 2, "slot": ["##", "##"], "generator": ["..", ".."], "chip": ["-1", "--"],)"
          R"("block": ["..", ".1"]})");
    EXPECT_NE(ChipAt(1, 1), nullptr) << "neither falls nor slides";
    EXPECT_EQ(ChipAt(0, 0), nullptr);
}

TEST_F(Gravity, GeneratorsMakeOneChipPerDelayIntoAnEmptyCell) {
    BuildOnly(R"({"width": 1, "height": 3, "chip": ["-", "-", "-"]})");
    SlotGenerator& generator = *SlotAt(0, 2)->gameObject().GetComponent<SlotGenerator>();
    std::vector<float> made;
    // lastTime moves with each chip made, so a change seen between two frames counts as one chip.
    float last = generator.lastTime;
    for (int frame = 0; frame < 300; ++frame) {
        RunFrame();
        if (generator.lastTime != last) made.push_back(last = generator.lastTime);
    }
    ASSERT_EQ(made.size(), 3u) << "none while the cell is occupied";
    for (size_t i = 1; i < made.size(); ++i) EXPECT_GE(made[i] - made[i - 1], 0.15f - 1e-4f);
    EXPECT_EQ(ChipCount(), 3);
    EXPECT_TRUE(session().CanIWait());
}

TEST_F(Gravity, StonePortionDecidesWhatGeneratorsMake) {
    auto stonesOutOf = [&](float portion, int total) {
        LevelProfile level;
        level.width = level.height = 1;
        level.stonePortion = portion;
        BuildProfile(level);
        int stones = 0;
        for (int i = 0; i < total; ++i) {
            RunUntilRest();
            stones += ChipAt(0, 0)->id < 0;
            RemoveChip(0, 0);
        }
        return stones;
    };
    EXPECT_EQ(stonesOutOf(0, 100), 0);
    // With 400 pieces at 0.25 about 100 stones are expected, with a spread near 9, so 65 and 135
    // lie about four spreads out.
    const int stones = stonesOutOf(0.25f, 400);
    EXPECT_GT(stones, 65);
    EXPECT_LT(stones, 135);
}

// The pending task must survive a refill made before EndFirstGeneration; after it, the same
// removal turns the task into a SugarChip and counts it down from 1 to 0.
TEST_F(Gravity, SugarComesOnlyAfterTheFirstSwap) {
    Build(R"({"width": 1, "height": 2})");
    SessionStateSetup::creatingSugarTask(session()) = 1;
    RemoveChip(0, 1);
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(ChipAt(0, 1)->chipType, "SimpleChip");
    EXPECT_EQ(session().creatingSugarTask(), 1);

    session().EndFirstGeneration();
    RemoveChip(0, 1);
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(ChipAt(0, 1)->chipType, "SugarChip");
    EXPECT_EQ(session().creatingSugarTask(), 0);
}

TEST_F(Gravity, NothingTravelsWhileMatchesResolveWithNothingFalling) {
    Build(R"({"width": 2, "height": 3})");
    // (0, 0) needs a fall from above and (1, 2) needs a new piece, so the hold is seen to stop
    // both gravity and generators.
    RemoveChip(0, 0);
    RemoveChip(1, 2);
    BusyHold matching(Busy::Matching);
    RunFrame();
    const int before = ChipCount();
    RunSeconds(1);
    EXPECT_EQ(ChipAt(0, 0), nullptr);
    EXPECT_EQ(ChipAt(1, 2), nullptr);
    EXPECT_EQ(ChipCount(), before);
    EXPECT_EQ(session().gravity(), 0);
    matching.Lower();
    ASSERT_TRUE(RunUntilRest());
    EXPECT_NE(ChipAt(0, 0), nullptr);
    EXPECT_NE(ChipAt(1, 2), nullptr);
}

}  // namespace
