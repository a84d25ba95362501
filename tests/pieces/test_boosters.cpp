/*
 * Plays boosters the way a player does: a small level is started, the shop's stock is set, a
 * button is clicked and the mouse is used on the board. The checks then read the page, the item
 * count, the session's counters and whether ordinary control is on. Stock comes before the click,
 * because a count of 0 leads to the shop. For a booster with its own page the test waits for the
 * panels and runs a moment longer before it taps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pieces/Bombs.hpp"
#include "menus/Boosters.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/ControlAssistant.hpp"
#include "tests/common/GameFixture.hpp"

using testing_support::PatternChips;

namespace {

// Boosters through the game's screens: their buttons on the play screen, their
// pages, the player's taps and the shop's stock.
class Boosters : public testing_support::GameTest {
protected:
    // `members` is spliced into the level's JSON after the chip layer, so it has to be bare
    // members without braces. Passing it replaces the default, which is why callers that need a
    // move limit repeat `moveCount`.
    void Play(const std::string& members = R"("moveCount": 9)") {
        // The four '1' pieces leave a move open: bringing (2, 1) down to (2, 0) lines up columns 0
        // to 3 of row 0.
        BuildGame({Level(R"({"width": 5, "height": 5, "chip": )" +
                         PatternChips(5, 5, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}) + ", " + members +
                         "}")});
        StartLevel(1);
    }
    // `item` is the index GetItem takes: 2 for the cut, 3 for the free bombs, 4 for the switch, 5
    // for the shake, 6 for the finger.
    void Stock(int item, int count) { shop().NumberItem[static_cast<size_t>(item)].CurrentNumber = count; }
    void TapCell(int x, int y) {
        const engine::Camera* camera = ControlAssistant::main()->controlCamera.get();
        // Press and release share one screen point, so this is a tap and not a drag; the frame
        // between them lets the game see the button held.
        const engine::Vector2 at = camera->WorldToScreenPoint(board().SlotPosition(x, y));
        backend().MouseDown(at);
        RunFrame();
        backend().MouseUp(at);
        RunFrame();
    }
    bool Idle() { return RunUntil([&] { return PanelsIdle(); }, 600); }
};

TEST_F(Boosters, WithoutTheItemTheButtonOpensTheShop) {
    Play();
    Stock(2, 0);
    ASSERT_TRUE(Click("CutBooster"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Store");
}

TEST_F(Boosters, TheCutKnocksATappedPieceOffAndTakesItsItemOnlyThen) {
    Play(R"("moveCount": 9, "target": "Color", "countOfEachTargetCount": [0, 0, 0, 3, 0, 0])");
    Stock(2, 1);
    ASSERT_TRUE(Click("CutBooster"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Cut");
    EXPECT_FALSE(ControlAssistant::main()->enabled()) << "the booster reads the taps itself";
    RunSeconds(0.5);
    EXPECT_EQ(shop().GetItem(2), 1) << "nothing taken before a piece is cut";

    Chip* target = ChipAt(4, 4);
    const size_t colour = static_cast<size_t>(target->id);
    const int goal = session().countOfEachTargetCount()[colour];
    // The Ref turns false when the piece is destroyed, while `target` would dangle; the colour is
    // copied above for the same reason.
    engine::Ref<Chip> ref(target);
    TapCell(4, 4);
    EXPECT_EQ(shop().GetItem(2), 0);
    EXPECT_EQ(session().animate(), 1) << "the board waits while the piece falls away";
    RunSeconds(1.2);
    EXPECT_FALSE(ref) << "the piece is gone";
    EXPECT_EQ(session().animate(), 0);
    EXPECT_EQ(session().countOfEachTargetCount()[colour], goal - 1);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Field");
    EXPECT_TRUE(ControlAssistant::main()->enabled());
    ASSERT_TRUE(Settle());
}

TEST_F(Boosters, LeavingTheCutMidFallFreesTheBoard) {
    Play();
    Stock(2, 1);
    Click("CutBooster");
    ASSERT_TRUE(Idle());
    RunSeconds(0.3);
    TapCell(4, 4);
    ASSERT_EQ(session().animate(), 1);
    // Back to the pause page, and the game stops: the knock-off runs on real time
    // and its hold on the board goes with the page.
    ui().ShowPage("Pause");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(session().animate(), 0);
    EXPECT_TRUE(ControlAssistant::main()->enabled());
}

TEST_F(Boosters, TheCutIgnoresSugarAndEmptyPlaces) {
    // Every generator cell is '.', so the emptied cells stay empty instead of being refilled.
    Play(R"("moveCount": 9, "generator": [".....", ".....", ".....", ".....", "....."])");
    // Takes the pieces out directly, without DestroyChip; (0, 4) then receives the sugar and (1,
    // 4) stays empty.
    for (int x : {0, 1}) {
        Chip* c = ChipAt(x, 4);
        c->ParentRemove();
        scene().Destroy(&c->gameObject());
    }
    board().GetSugarChip(0, 4, board().SlotPosition(0, 4));
    ASSERT_TRUE(Settle());
    Stock(2, 1);
    Click("CutBooster");
    ASSERT_TRUE(Idle());
    RunSeconds(0.3);
    TapCell(1, 4);  // an empty cell
    ASSERT_EQ(ChipAt(0, 4)->chipType, "SugarChip");
    TapCell(0, 4);
    EXPECT_EQ(shop().GetItem(2), 1) << "sugar is never cut: the level could no longer be won";
    EXPECT_EQ(session().animate(), 0);
    EXPECT_EQ(page(), "Cut");
}

TEST_F(Boosters, TheFingerMakesATappedPlainPieceASimpleBomb) {
    Play();
    Stock(6, 1);
    Click("FingerBooster");
    ASSERT_TRUE(Idle());
    RunSeconds(0.3);
    const int colour = ChipAt(4, 4)->id;
    TapCell(4, 4);
    ASSERT_NE(ChipAt(4, 4)->GetComponent<SimpleBomb>(), nullptr);
    EXPECT_EQ(ChipAt(4, 4)->id, colour);
    EXPECT_EQ(shop().GetItem(6), 0);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Field");
}

TEST_F(Boosters, TheSwitchKeepsASwapWithoutAMatchAndGivesItsMoveBack) {
    Play();
    Stock(4, 1);
    Click("SwitchBooster");
    ASSERT_TRUE(Idle());
    RunSeconds(0.3);
    // Opening the page arms `forceSwap`; a swap without a match stands while it is on.
    ASSERT_TRUE(AnimationAssistant::main()->forceSwap());
    // The pieces are kept by pointer, so the checks prove that these two changed places, not just
    // that the colours fit.
    Chip* a = ChipAt(4, 4);
    Chip* b = ChipAt(3, 4);
    const int moves = session().movesCount();
    ASSERT_TRUE(DragSwap(4, 4, Side::Left));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ChipAt(3, 4), a) << "kept without a match";
    EXPECT_EQ(ChipAt(4, 4), b);
    EXPECT_EQ(session().movesCount(), moves);
    EXPECT_EQ(shop().GetItem(4), 0);
    EXPECT_FALSE(AnimationAssistant::main()->forceSwap());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Field");
}

TEST_F(Boosters, TheSwitchIsNotSpentByAnythingButASwap) {
    Play();
    Stock(4, 1);
    Click("SwitchBooster");
    ASSERT_TRUE(Idle());
    RunSeconds(0.3);
    // Moves and events change without a swap (as the end-of-level bonus does).
    session().SpendMove();
    session().EventCounter();
    // A full second gives the booster many frames in which to mistake the changed counters for a
    // swap.
    RunSeconds(1);
    EXPECT_EQ(shop().GetItem(4), 1);
    EXPECT_TRUE(AnimationAssistant::main()->forceSwap());
    ui().ShowPage("Field");
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(AnimationAssistant::main()->forceSwap()) << "leaving the page disarms it";
    EXPECT_EQ(shop().GetItem(4), 1);
}

TEST_F(Boosters, OnlyTheButtonsOfTheLevelsLimitAreShown) {
    // These members replace the default ones, so the level has a time limit and no `moveCount`.
    Play(R"("limitation": "Time", "duraction": 60)");
    EXPECT_EQ(scene().Find("SwitchBooster"), nullptr) << "the switch gives back a move: moves levels only";
    EXPECT_NE(scene().Find("CutBooster"), nullptr);
    EXPECT_NE(scene().Find("FingerBooster"), nullptr);
}

TEST_F(Boosters, TheShakeShufflesTheBoardAndSpendsItsItemAfter) {
    Play();
    Stock(5, 1);
    std::vector<int> before;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) before.push_back(ChipAt(x, y)->id);
    ASSERT_TRUE(Click("ShakeBooster"));
    EXPECT_EQ(shop().GetItem(5), 1) << "spent only once the shuffle has run";
    ASSERT_TRUE(RunUntil([&] { return !BoosterShake::busy; }, 60 * 20));
    // ChipAt is dereferenced for every cell below, so the board has to be full and at rest first.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(shop().GetItem(5), 0);
    std::vector<int> after;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) after.push_back(ChipAt(x, y)->id);
    EXPECT_NE(after, before);
    EXPECT_TRUE(session().isPlaying());
    EXPECT_EQ(session().animate(), 0);
}

TEST_F(Boosters, FreeBombsPlaceSixPowerupsOnceAtATime) {
    Play();
    // Two items, so that a second press could be paid for: the count of 1 below then shows that
    // the running booster turned the press away, not an empty stock.
    Stock(3, 2);
    ASSERT_TRUE(Click("FreeBombsBooster"));
    Click("FreeBombsBooster");
    EXPECT_EQ(shop().GetItem(3), 1) << "a second press while it runs does nothing";
    ASSERT_TRUE(RunUntil([&] { return !BoosterFreeBombs::busy; }, 600));
    // The sounds are counted in place of the pieces: 3 + 2 + 1 = 6 powerups.
    EXPECT_EQ(audio().CountOf("CreateBomb"), 3u);
    EXPECT_EQ(audio().CountOf("CreateCrossBomb"), 2u);
    EXPECT_EQ(audio().CountOf("CreateColorBomb"), 1u);
}

}  // namespace
