/*
 * Checks what two swapped bombs do together. The swap brings a BombMixEffect into the second
 * piece's cell; it raises the session's `matching` while it works, strikes the cells that belong
 * to its pair and then removes itself. A test usually places both bombs on a board without lines,
 * swaps them, and compares the pieces lost with a set of cells worked out beforehand. The snapshot
 * for that must follow the placing, which puts new pieces in two cells.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pieces/BombMixEffect.hpp"
#include "pieces/BombPair.hpp"
#include "pieces/Bombs.hpp"
#include "pieces/Lightning.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::Layer;
using testing_support::PatternChips;

namespace {

using Cell = std::pair<int, int>;

TEST(BombPairs, AreUnorderedInComparisonAndHash) {
    const BombPair ab("SimpleBomb", "CrossBomb"), ba("CrossBomb", "SimpleBomb"), aa("SimpleBomb", "SimpleBomb");
    EXPECT_TRUE(ab.CompareTo(ba));
    EXPECT_TRUE(ab == ba);
    // Equal pairs must hash alike, or a hashed lookup would miss a pair given in the other order.
    EXPECT_EQ(ab.GetHashCode(), ba.GetHashCode());
    EXPECT_FALSE(ab == aa);
    EXPECT_TRUE(ab.CompareTo("CrossBomb", "SimpleBomb"));
    EXPECT_FALSE(ab.CompareTo("CrossBomb", "CrossBomb"));
}

class Combinations : public testing_support::BoardTest {
protected:
    // The swap animator of the scene has filled the table before its first frame.
    void SetUp() override { RunFrame(); }

    // A board of fixed colours with no line; `generators` refills what is cleared.
    void BuildBoard(int width, int height, bool generators = false) {
        std::string json = R"({"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
                           R"(, "chip": )" + PatternChips(width, height);
        // Without a `generator` member the board refills, so an all '.' layer is what turns
        // refilling off. The closing brace is added last to suit both forms.
        if (!generators) json += R"(, "generator": )" + Layer(width, height, '.');
        Build(json + "}");
    }
    Chip& Place(int x, int y, Powerup kind) {
        Chip* bomb = board().AddPowerup(x, y, kind);
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a method returning
        // a reference cannot do.
        EXPECT_TRUE(RunUntilRest());
        return *bomb;
    }
    // Swaps the piece at `from` towards `side` through the player's swap, and
    // runs until the effect has started to work (it holds the match loop).
    void SwapAndStart(Cell from, Side side) {
        session().EventCounter();
        ChipAt(from.first, from.second)->Swap(side);
        ASSERT_TRUE(RunUntil([&] { return session().matching() > 0; }, 120)) << "the effect never started";
    }
    BombMixEffect* Effect() {
        auto effects = scene().FindObjectsOfType<BombMixEffect>();
        return effects.empty() ? nullptr : effects.front();
    }
};

TEST_F(Combinations, TheTableHoldsTheSixBombPairsInEitherOrder) {
    const char* bombs[] = {"SimpleBomb", "CrossBomb", "ColorBomb"};
    for (const char* a : bombs)
        for (const char* b : bombs) {
            EXPECT_TRUE(BombMixEffect::ContainsPair(a, b)) << a << " + " << b;
            EXPECT_TRUE(BombMixEffect::ContainsPair(BombPair(b, a)));
        }
    // Nine ordered pairs were looked up above, but order does not count: three doubles and three
    // mixed pairs make six.
    EXPECT_EQ(BombMixEffect::data.size(), 6u);
    for (const char* other : {"SimpleChip", "SugarChip", "None"}) EXPECT_FALSE(BombMixEffect::ContainsPair("SimpleBomb", other));
    BombMixEffect::Initialize();
    EXPECT_EQ(BombMixEffect::data.size(), 6u) << "a second call changes nothing";
}

TEST_F(Combinations, TwoSimpleBombsSwappedAtTheCentreClearTheDisc) {
    BuildBoard(9, 9);
    Place(3, 4, Powerup::SimpleBomb);
    Place(4, 4, Powerup::SimpleBomb);
    const int moves = session().movesCount();
    const int events = session().eventCount + 1;  // the test's own event before the swap
    SwapAndStart({3, 4}, Side::Right);
    EXPECT_EQ(session().movesCount(), moves - 1);
    EXPECT_EQ(session().eventCount, events + 1) << "the effect's event, none from the swap";
    BombMixEffect* effect = Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(ChipAt(4, 4), effect->GetChip()) << "in the second piece's cell";
    EXPECT_EQ(audio().CountOf("BombCrush"), 1u);

    // The disc's pieces are struck at once: the 29 cells less the effect's own.
    int struck = 0;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) {
            Chip* c = ChipAt(x, y);
            // A disc of radius 3 round (4, 4): its columns hold 1, 5, 5, 7, 5, 5 and 1 cells, 29
            // in all. (6, 6) is inside with 4 + 4 = 8, (7, 5) outside with 9 + 1 = 10.
            const bool inDisc = (x - 4) * (x - 4) + (y - 4) * (y - 4) <= 9;
            if (!c || c == effect->GetChip()) continue;
            EXPECT_EQ(c->destroing(), inDisc) << x << "," << y;
            struck += c->destroing();
        }
    EXPECT_EQ(struck, 28);
    // 28 pieces at 5 points each.
    EXPECT_EQ(session().score(), 140);
    EXPECT_FALSE(effect->GetChip()->destroing()) << "its own strike leaves it alive";

    engine::Ref<BombMixEffect> ref = effect;
    ASSERT_TRUE(RunUntilRest());
    EXPECT_FALSE(ref) << "the effect removed itself";
    EXPECT_EQ(session().matching(), 0);
}

TEST_F(Combinations, SimpleAndCrossGrowAThreeWideCrossWithDiagonalsScoredTwice) {
    BuildBoard(9, 9, true);
    Place(4, 4, Powerup::CrossBomb);
    Place(4, 5, Powerup::SimpleBomb);
    SwapAndStart({4, 5}, Side::Bottom);
    // The snapshot refers to the pieces, not to the cells, so a cleared piece stays counted after
    // the refill has filled its place.
    auto before = Snapshot();
    before.erase({4, 4});
    const int score = session().score();
    RunSeconds(0.25);
    EXPECT_TRUE(Gone(before).empty()) << "nothing before 0.3 s";
    ASSERT_TRUE(RunUntilRest());
    // Three full rows and three full columns cover 27 + 27 - 9 = 45 cells, 44 without the centre.
    // At 5 points each, with four struck again, that is 220 + 20 = 240.
    std::set<Cell> expected;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            if ((x >= 3 && x <= 5) || (y >= 3 && y <= 5)) expected.insert({x, y});
    expected.erase({4, 4});
    EXPECT_EQ(Gone(before), expected);
    EXPECT_EQ(session().score() - score, 5 * 44 + 5 * 4) << "the four diagonal neighbours score twice";
}

TEST_F(Combinations, SimpleAndCrossInTheCornerClearTwoRowsAndTwoColumnsStepByStep) {
    BuildBoard(12, 12, true);
    Place(0, 0, Powerup::CrossBomb);
    Place(1, 0, Powerup::SimpleBomb);
    SwapAndStart({1, 0}, Side::Left);
    auto before = Snapshot();
    before.erase({0, 0});
    // Waits out the 0.3 s start and five more steps of 0.05 s. Cell (11, 0) is eleven cells from
    // the effect, so it must still be whole.
    RunSeconds(0.3 + 0.05 * 5);
    const engine::Ref<Chip>& farEnd = before[Cell{11, 0}];
    EXPECT_TRUE(farEnd && !farEnd->destroing()) << "the far end is reached last";
    ASSERT_TRUE(RunUntilRest());
    std::set<Cell> expected;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 2; ++j) expected.insert({i, j}), expected.insert({j, i});
    // The cross is cut off by the corner: two rows and two columns of 12 share four cells, 24 + 24
    // - 4 = 44, and 43 remain without the effect's own.
    expected.erase({0, 0});
    EXPECT_EQ(Gone(before), expected);
}

TEST_F(Combinations, TwoCrossBombsInTheCornerClearTheRowTheColumnAndTheDiagonal) {
    BuildBoard(9, 9);
    Place(0, 0, Powerup::CrossBomb);
    Place(1, 0, Powerup::CrossBomb);
    SwapAndStart({1, 0}, Side::Left);
    auto before = Snapshot();
    before.erase({0, 0});
    ASSERT_TRUE(RunUntilRest());
    // From the corner, eight cells each along the row, the column and the diagonal make the 24
    // that score 5 points apiece, 120 in total.
    std::set<Cell> expected;
    for (int i = 1; i < 9; ++i) expected.insert({i, 0}), expected.insert({0, i}), expected.insert({i, i});
    EXPECT_EQ(Gone(before), expected);
    EXPECT_EQ(session().score(), 5 * 24);
}

TEST_F(Combinations, AColourBombAndAnyBombPutOnePowerupOnEachColourPresent) {
    // The pieces are recoloured once the board is built. (x + 2 * y) % 3 differs between
    // neighbours both ways, so no line can form: (0, 0), (1, 0) and (2, 0) give 0, 1 and 2, hence
    // ids 0, 2 and 3.
    BuildBoard(6, 6);
    // Colour ids 0, 2 and 3 only: the bolts take the table colours by position, 0, 1 and 2.
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y) ChipAt(x, y)->id = (x + 2 * y) % 3 == 0 ? 0 : (x + 2 * y) % 3 == 1 ? 2 : 3;
    Place(2, 2, Powerup::ColorBomb);
    Place(3, 2, Powerup::SimpleBomb);
    const size_t createdBefore = audio().CountOf("CreateBomb");
    SwapAndStart({2, 2}, Side::Right);
    ASSERT_TRUE(RunUntil([&] { return scene().FindObjectsOfType<Lightning>().size() == 3; }, 60));
    // Long enough for the bombs to appear, short enough that the three bolts are still there to be
    // read.
    RunSeconds(0.15);
    EXPECT_EQ(audio().CountOf("CreateBomb"), createdBefore + 3) << "one simple bomb per colour present";
    std::vector<engine::Color> colours;
    for (Lightning* bolt : scene().FindObjectsOfType<Lightning>()) colours.push_back(bolt->color);
    EXPECT_EQ(colours, (std::vector<engine::Color>{Chip::colors[0], Chip::colors[1], Chip::colors[2]}));
    // Bombs carry the ids found on the board, 0, 2 and 3, although the bolts were coloured 0, 1
    // and 2.
    std::set<int> bombColours;
    for (SimpleBomb* bomb : scene().FindObjectsOfType<SimpleBomb>()) bombColours.insert(bomb->chip->id);
    EXPECT_EQ(bombColours, (std::set<int>{0, 2, 3}));
    ASSERT_TRUE(RunUntilRest());
    EXPECT_TRUE(scene().FindObjectsOfType<SimpleBomb>().empty()) << "every one went off";
    EXPECT_EQ(Effect(), nullptr);
}

TEST_F(Combinations, TwoColourBombsClearEveryColour) {
    BuildBoard(6, 6);
    Place(2, 2, Powerup::ColorBomb);
    Place(3, 2, Powerup::ColorBomb);
    auto before = Snapshot();
    before.erase({2, 2});
    before.erase({3, 2});
    SwapAndStart({2, 2}, Side::Right);
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(Gone(before).size(), before.size());
    EXPECT_EQ(session().matching(), 0);
}

// Two colour bombs are the biggest move of the game, and the player waits through all of it:
// from the swap until every bomb it spread has gone off and the board is free to refill,
// under 2 s of play. (The refill itself is the board's ordinary fall.)
TEST_F(Combinations, TwoColourBombsAreOverWithinTwoSeconds) {
    BuildBoard(9, 9);
    Place(4, 4, Powerup::ColorBomb);
    Place(5, 4, Powerup::ColorBomb);
    // Read before SwapAndStart, which itself runs frames: the time of the swap counts towards the
    // two seconds.
    const double start = scene().time().time();
    SwapAndStart({4, 4}, Side::Right);
    // `matching` at 0 is not enough, as the effect or a colour bomb could still be in the scene.
    // The limit of 600 frames lies far above two seconds, so a slow clear fails on the measured
    // time.
    ASSERT_TRUE(RunUntil([&] { return session().matching() == 0 && Effect() == nullptr && scene().FindObjectsOfType<ColorBomb>().empty(); }, 600));
    EXPECT_LT(scene().time().time() - start, 2.0) << "seconds from the swap";
}

TEST_F(Combinations, AHitOnTheWaitingEffectLeavesItAliveAndTheBoardFree) {
    BuildBoard(5, 5);
    Place(1, 2, Powerup::ColorBomb);
    Place(2, 2, Powerup::ColorBomb);
    // SwapAndStart would wait until the effect is at work; here it has to be caught while it only
    // exists.
    session().EventCounter();
    ChipAt(1, 2)->Swap(Side::Right);
    ASSERT_TRUE(RunUntil([&] { return Effect() != nullptr; }, 60));
    Chip& piece = *Effect()->GetChip();
    // Hit while it travels: were the hit to stick, the piece would hold `gravity` for good.
    piece.transform().SetPosition(piece.transform().position() + engine::Vector3(0, 0.5f, 0));
    RunFrame();
    ASSERT_TRUE(piece.move());
    piece.DestroyChip();
    EXPECT_FALSE(piece.destroing());
    ASSERT_TRUE(RunUntilRest());
    EXPECT_EQ(Effect(), nullptr);
}

}  // namespace
