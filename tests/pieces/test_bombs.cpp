#include <gtest/gtest.h>

#include <ostream>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pieces/Bombs.hpp"
#include "board/Jelly.hpp"
#include "pieces/Lightning.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::Layer;
using testing_support::PatternChips;

namespace {

using Cell = std::pair<int, int>;

// A board of fixed colours with no line and no generator, so what a blast
// clears stays cleared and nothing new arrives.
std::string Still(int width, int height, const std::string& slots = "") {
    return R"({"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) +
           R"(, "generator": )" + Layer(width, height, '.') + R"(, "chip": )" + PatternChips(width, height) +
           (slots.empty() ? "" : R"(, "slot": )" + slots) + "}";
}

class Bombs : public testing_support::BoardTest {
protected:
    // Every piece on the board now, by its cell, held weakly.
    int GoalsLeft() {
        const auto& c = session().countOfEachTargetCount();
        return std::accumulate(c.begin(), c.end(), 0);
    }
    // A bomb on the piece of that cell, in its colour, that may go off from the next event on.
    Chip& Arm(int x, int y, Powerup kind) {
        Chip& bomb = Place(x, y, kind);
        session().EventCounter();
        return bomb;
    }
    // A bomb in the current event, at rest on its cell like one left by a match.
    Chip& Place(int x, int y, Powerup kind) {
        Chip* bomb = board().AddPowerup(x, y, kind);
        EXPECT_TRUE(RunUntilRest());
        return *bomb;
    }
    void SetOff(Chip& bomb) {
        bomb.DestroyChip();
        ASSERT_TRUE(RunUntilRest());
    }
};

struct AreaCase {
    const char* name;
    Powerup kind;
    int width, height;
    Cell bomb;
    std::string slots;  // empty: every cell exists
    std::set<Cell> hit;
};

// Named in test listings (and so in ctest) by the case, not by its bytes.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class BombArea : public Bombs, public testing::WithParamInterface<AreaCase> {};

TEST_P(BombArea, ClearsItsCellsScoringFivePointsEach) {
    const AreaCase& c = GetParam();
    Build(Still(c.width, c.height, c.slots));
    Chip& bomb = Arm(c.bomb.first, c.bomb.second, c.kind);
    engine::Ref<Chip> bombRef = bomb;
    auto before = Snapshot();
    before.erase(c.bomb);
    const int goals = GoalsLeft();
    SetOff(bomb);
    EXPECT_EQ(Gone(before), c.hit);
    EXPECT_EQ(session().score(), 5 * static_cast<int>(c.hit.size())) << "the bomb itself scores nothing";
    EXPECT_EQ(GoalsLeft(), goals - static_cast<int>(c.hit.size()) - 1) << "each piece and the bomb counted once";
    EXPECT_FALSE(bombRef);
    EXPECT_EQ(session().matching(), 0);
}

std::set<Cell> RowAndColumn(int width, int height, Cell at, std::set<Cell> holes = {}) {
    std::set<Cell> out;
    for (int x = 0; x < width; ++x) out.insert({x, at.second});
    for (int y = 0; y < height; ++y) out.insert({at.first, y});
    out.erase(at);
    for (const Cell& h : holes) out.erase(h);
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BombArea,
    testing::Values(
        AreaCase{"SimpleCentre", Powerup::SimpleBomb, 5, 5, {2, 2}, "",
                 {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}},
        AreaCase{"SimpleCorner", Powerup::SimpleBomb, 5, 5, {0, 0}, "", {{0, 1}, {1, 1}, {1, 0}}},
        AreaCase{"SimpleEdge", Powerup::SimpleBomb, 5, 5, {2, 0}, "", {{1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 0}}},
        AreaCase{"SimpleBesideAHole", Powerup::SimpleBomb, 3, 3, {1, 1}, R"(["#.#", "###", "###"])",
                 {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {2, 2}}},
        AreaCase{"CrossNineByNine", Powerup::CrossBomb, 9, 9, {4, 4}, "", RowAndColumn(9, 9, {4, 4})},
        AreaCase{"CrossCorner", Powerup::CrossBomb, 6, 4, {0, 0}, "", RowAndColumn(6, 4, {0, 0})},
        // Holes in the row and column do not stop the line.
        AreaCase{"CrossOverHoles", Powerup::CrossBomb, 5, 5, {2, 2},
                 R"(["#####", "#####", "#.#.#", "#####", "#####"])", RowAndColumn(5, 5, {2, 2}, {{1, 2}, {3, 2}})}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST_F(Bombs, ACrossBombLineCrossesWalls) {
    // Walls on every side of the bomb's cell and across its row and column.
    Build(R"({"width": 5, "height": 5, "generator": )" + Layer(5, 5, '.') + R"(, "chip": )" + PatternChips(5, 5) +
          R"(, "wallV": )" + Layer(5, 5, '.', {{1, 2, '|'}, {2, 2, '|'}, {3, 2, '|'}}) + R"(, "wallH": )" +
          testing_support::WallHLayer(5, 5, {{2, 1, '_'}, {2, 2, '_'}, {2, 0, '_'}}) + "}");
    Chip& bomb = Arm(2, 2, Powerup::CrossBomb);
    auto before = Snapshot();
    before.erase({2, 2});
    SetOff(bomb);
    EXPECT_EQ(Gone(before), RowAndColumn(5, 5, {2, 2}));
}

TEST_F(Bombs, ACrossBombHitsTheJellyOfItsOwnCellTwice) {
    Build(R"({"width": 3, "height": 3, "generator": )" + Layer(3, 3, '.') + R"(, "chip": )" + PatternChips(3, 3) +
          R"(, "jelly": )" + Layer(3, 3, '.', {{1, 1, '2'}, {0, 1, '2'}}) + "}");
    ASSERT_NE(board().GetJelly(1, 1), nullptr);
    Chip& bomb = Arm(1, 1, Powerup::CrossBomb);
    SetOff(bomb);
    RunFrame();
    EXPECT_EQ(board().GetJelly(1, 1), nullptr) << "both layers of its own cell";
    ASSERT_NE(board().GetJelly(0, 1), nullptr) << "one layer of a cell on its line";
    EXPECT_EQ(board().GetJelly(0, 1)->level, 1);
}

TEST_F(Bombs, FusesAndSoundsFollowTheKind) {
    struct Case {
        Powerup kind;
        const char* sound;
        double fuse;
    };
    for (const Case& c : {Case{Powerup::SimpleBomb, "BombCrush", 0.1}, Case{Powerup::CrossBomb, "CrossBombCrush", 0.3},
                          Case{Powerup::ColorBomb, "ColorBombCrush", 0.3}}) {
        SCOPED_TRACE(c.sound);
        Build(Still(5, 5));
        Chip& bomb = Arm(2, 2, c.kind);
        // A neighbour in every kind's area: the colour bomb's needs its colour.
        Chip* target = ChipAt(2, 3);
        target->id = bomb.id;
        engine::Ref<Chip> ref = target;
        const size_t sounds = audio().CountOf(c.sound);
        bomb.DestroyChip();
        EXPECT_EQ(audio().CountOf(c.sound), sounds + 1);
        EXPECT_EQ(ChipAt(2, 2), nullptr) << "the bomb leaves its cell as it goes off";
        EXPECT_EQ(session().matching(), 1);
        RunSeconds(c.fuse - 0.04);
        EXPECT_FALSE(ref->destroing()) << "nothing is hit during the fuse";
        RunSeconds(0.08);
        EXPECT_TRUE(!ref || ref->destroing());
        ASSERT_TRUE(RunUntilRest());
        EXPECT_EQ(session().matching(), 0);
    }
}

TEST_F(Bombs, AColourBombStrikesItsColourAndSetsOffABombOfIt) {
    Build(Still(6, 6));
    Chip& bomb = Arm(0, 0, Powerup::ColorBomb);
    const int colour = bomb.id;
    // A cross bomb of the same colour on the far side, away from the colour bomb's row and column.
    Cell crossAt{-1, -1};
    for (int x = 5; x >= 1 && crossAt.first < 0; --x)
        for (int y = 5; y >= 1; --y)
            if (ChipAt(x, y)->id == colour) {
                crossAt = {x, y};
                break;
            }
    ASSERT_GE(crossAt.first, 0);
    Chip& cross = Arm(crossAt.first, crossAt.second, Powerup::CrossBomb);
    engine::Ref<Chip> crossRef = cross;

    auto before = Snapshot();
    before.erase({0, 0});
    std::set<Cell> ofColour;
    for (const auto& [cell, ref] : before)
        if (ref->id == colour) ofColour.insert(cell);
    ASSERT_GE(ofColour.size(), 3u);

    bomb.DestroyChip();
    RunFrame();
    EXPECT_EQ(scene().FindObjectsOfType<Lightning>().size(), ofColour.size()) << "one bolt per target";
    RunSeconds(0.25);
    for (const Cell& cell : ofColour) EXPECT_FALSE(before[cell]->destroing());
    RunSeconds(0.1);
    for (const Cell& cell : ofColour) EXPECT_TRUE(!before[cell] || before[cell]->destroing());
    EXPECT_EQ(session().score(), 10 * static_cast<int>(ofColour.size())) << "ten points a piece, the cross bomb too";
    // The struck cross bomb burns its own fuse before its line goes.
    ASSERT_TRUE(crossRef);
    RunSeconds(0.2);
    const Cell inItsRow{crossAt.first == 1 ? 2 : 1, crossAt.second};
    if (!ofColour.contains(inItsRow)) {
        EXPECT_FALSE(before[inItsRow]->destroing());
    }
    ASSERT_TRUE(RunUntilRest());
    std::set<Cell> expected = ofColour;
    for (const Cell& c : RowAndColumn(6, 6, crossAt)) expected.insert(c);
    expected.erase({0, 0});
    EXPECT_EQ(Gone(before), expected);
}

TEST_F(Bombs, ABombBornInThisEventRefusesAndIsCountedOnceWhenItGoes) {
    Build(Still(5, 3));
    Chip& first = Arm(0, 1, Powerup::SimpleBomb);
    // The second bomb is born in the event that sets the first off, as a match's new bomb is.
    Chip& second = Place(1, 1, Powerup::SimpleBomb);
    engine::Ref<Chip> secondRef = second;
    const int goals = GoalsLeft();
    SetOff(first);
    ASSERT_TRUE(secondRef);
    EXPECT_EQ(ChipAt(1, 1), &second) << "it stays in its cell";
    EXPECT_FALSE(second.destroing());
    // Four plain neighbours of the first bomb went; the refused bomb neither scored nor counted.
    EXPECT_EQ(session().score(), 5 * 4);
    EXPECT_EQ(GoalsLeft(), goals - 1 - 4);

    // A later event sets it off: the bomb and each piece of its blast are counted once.
    session().EventCounter();
    auto before = Snapshot();
    const int score = session().score();
    const int goalsBefore = GoalsLeft();
    SetOff(second);
    EXPECT_FALSE(secondRef);
    const int gone = static_cast<int>(Gone(before).size());
    EXPECT_GE(gone, 3);
    EXPECT_EQ(GoalsLeft(), goalsBefore - gone);
    EXPECT_EQ(session().score(), score + 5 * (gone - 1));
    EXPECT_EQ(session().matching(), 0);
}

TEST_F(Bombs, AChainOfBombsHoldsTheBoardUntilTheLastBlastEnds) {
    Build(Still(7, 3));
    Place(1, 1, Powerup::SimpleBomb);
    Place(2, 1, Powerup::CrossBomb);
    Chip& a = Arm(0, 1, Powerup::SimpleBomb);
    auto before = Snapshot();
    a.DestroyChip();
    // 0.1 s fuse, the next 0.1 s fuse, then the cross bomb's 0.3 s fuse and its 0.1 s after-blast.
    RunSeconds(0.5);
    EXPECT_GT(session().matching(), 0) << "the chain still burns";
    ASSERT_TRUE(RunUntilRest());
    std::set<Cell> expected;
    for (int x = 0; x < 7; ++x) expected.insert({x, 1});
    for (int y = 0; y < 3; ++y) expected.insert({0, y}), expected.insert({1, y}), expected.insert({2, y});
    EXPECT_EQ(Gone(before), expected);
}

TEST_F(Bombs, ABombDestroyedDuringItsFuseGivesTheBoardBack) {
    Build(Still(3, 3));
    Chip& bomb = Arm(1, 1, Powerup::CrossBomb);
    bomb.DestroyChip();
    EXPECT_EQ(session().matching(), 1);
    scene().Destroy(&bomb.gameObject());
    RunFrame();
    EXPECT_EQ(session().matching(), 0);
}

TEST_F(Bombs, ABombSetOffAwayFromTheBoardGoesWithoutABlast) {
    Build(Still(3, 3));
    Chip& bomb = Arm(1, 1, Powerup::SimpleBomb);
    engine::Ref<Chip> ref = bomb;
    bomb.ParentRemove();
    bomb.DestroyChip();
    RunFrame();
    EXPECT_FALSE(ref) << "it does not linger half-destroyed";
    EXPECT_EQ(session().matching(), 0);
    EXPECT_EQ(session().score(), 0);
}

TEST_F(Bombs, APieceBlownUpwardsStillLeavesInTime) {
    Build(Still(3, 3));
    Chip& piece = *ChipAt(1, 1);
    engine::Ref<Chip> ref = piece;
    // Far more than the fall can ever overcome: the fly-off's own height limit is never reached.
    piece.Push(engine::Vector3(0, 200, 0));
    piece.DestroyChip();
    EXPECT_TRUE(RunUntil([&] { return !ref; }, 60 * 5));
    EXPECT_TRUE(RunUntilRest());
}

}  // namespace
