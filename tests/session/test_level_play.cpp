#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "content/BonusBanner.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "pieces/Bombs.hpp"
#include "platform/Scene.hpp"
#include "session/BonusBanner.hpp"
#include "tests/common/GameFixture.hpp"
#include "tests/common/SessionStateSetup.hpp"

using testing_support::PatternChips;

namespace {

// Whole levels through the game's own scene: chosen on the map, started from
// the popup, played by mouse drags, ended by their goal or their limit.
class LevelPlay : public testing_support::GameTest {
protected:
    // A 5 x 5 level whose fixed colours make no line but one: dragging (2, 1)
    // down completes a line of four of level colour 1 in the bottom row.
    static std::string OneSwapLevel(const std::string& members) {
        return R"({"width": 5, "height": 5, "chip": )" +
               PatternChips(5, 5, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}) + ", " + members + "}";
    }
    int Bombs() {
        return static_cast<int>(scene().FindObjectsOfType<SimpleBomb>().size() +
                                scene().FindObjectsOfType<CrossBomb>().size() +
                                scene().FindObjectsOfType<ColorBomb>().size());
    }
    void ExpectCountersAtRest() {
        EXPECT_EQ(session().animate(), 0);
        EXPECT_EQ(session().matching(), 0);
        EXPECT_EQ(session().gravity(), 0);
    }
};

TEST_F(LevelPlay, AScoreLevelWonTurnsItsMovesIntoBombsAndSavesTheProgress) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 8, "firstStarScore": 5, "secondStarScore": 7, "thirdStarScore": 9)")),
               Level(OneSwapLevel(R"("moveCount": 8)"))});
    StartLevel(1);
    EXPECT_EQ(page(), "Field");
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));

    int mostBombs = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            mostBombs = std::max(mostBombs, Bombs());
            return !session().isPlaying() && PanelsIdle();
        },
        60 * 120));
    EXPECT_EQ(page(), "YouWin") << "a next level exists";
    EXPECT_TRUE(session().reachedTheTarget());
    EXPECT_EQ(session().movesCount(), 0) << "the seven moves left became bombs";
    EXPECT_EQ(mostBombs, 7) << "six at a time, with the match's own bomb in the first wave";
    EXPECT_GE(session().score(), 20);
    EXPECT_EQ(preferences.GetInt("Best_Score_1"), session().score());
    EXPECT_EQ(preferences.GetInt("Complete_1"), 1);
    EXPECT_FALSE(preferences.HasKey("Complete_2"));
    EXPECT_EQ(audio().CountOf("YouWin"), 1u);
    RunSeconds(1);
    EXPECT_FALSE(board().slotFolder) << "the board is removed once the camera has left it";
    ExpectCountersAtRest();
}

TEST_F(LevelPlay, ALowerScoreKeepsTheBestAndTheLastLevelShowsItsOwnPopup) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 1, "firstStarScore": 5)"))});
    preferences.SetInt("Best_Score_1", 500);
    StartLevel(1);
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(page(), "LastYouWin");
    EXPECT_EQ(preferences.GetInt("Best_Score_1"), 500);
    EXPECT_EQ(preferences.GetInt("Complete_1"), 1);
}

// The goal met by the very last move: the goal routine began waiting for rest
// before the limit routine did, so it resumes first and no offer flashes.
TEST_F(LevelPlay, AGoalMetByTheLastMoveNeverOffersMoreMoves) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 1, "firstStarScore": 5)"))});
    StartLevel(1);
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    std::vector<std::string> pages;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (pages.empty() || pages.back() != page()) pages.push_back(page());
            return !session().isPlaying() && PanelsIdle();
        },
        60 * 60));
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "NoMoreMoves"), 0);
    EXPECT_FALSE(session().wait());
    EXPECT_EQ(page(), "LastYouWin");
}

class OutOfMoves : public LevelPlay {
protected:
    void PlayToTheOffer(int extraMoves) {
        BuildGame({Level(OneSwapLevel(R"("moveCount": 1, "firstStarScore": 1000)"))});
        shop().NumberItem[1].CurrentNumber = extraMoves;
        StartLevel(1);
        ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
        ASSERT_TRUE(RunUntil([&] { return session().wait() && PanelsIdle(); }, 60 * 30));
        EXPECT_EQ(page(), "NoMoreMoves");
        EXPECT_EQ(session().movesCount(), 0);
    }
};

TEST_F(OutOfMoves, ExtraMovesFromStockResumePlay) {
    PlayToTheOffer(1);
    ASSERT_TRUE(Click("ExtraMovesButton"));
    EXPECT_EQ(session().movesCount(), 5);
    EXPECT_EQ(shop().GetItem(1), 0);
    EXPECT_FALSE(session().wait());
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    EXPECT_EQ(page(), "Field");
    EXPECT_TRUE(session().isPlaying());
    RunSeconds(3);
    EXPECT_EQ(page(), "Field") << "play goes on with the bought moves";
}

TEST_F(OutOfMoves, WithoutStockTheOfferStaysAndContinueLoses) {
    PlayToTheOffer(0);
    // Nor the coins to buy a pack with.
    shop().YoutCurrentCoin = 0;
    shop().YourCoin = 0;
    Click("ExtraMovesButton");
    EXPECT_EQ(session().movesCount(), 0);
    EXPECT_TRUE(session().wait());
    RunSeconds(2);
    EXPECT_EQ(page(), "NoMoreMoves");
    ASSERT_TRUE(Click("ContinueButton"));
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(page(), "YouLose");
    EXPECT_TRUE(session().outOfLimit());
    EXPECT_FALSE(preferences.HasKey("Complete_1")) << "a loss saves nothing";
    EXPECT_FALSE(preferences.HasKey("Best_Score_1"));
    EXPECT_EQ(audio().CountOf("YouLose"), 1u);
    ExpectCountersAtRest();
}

TEST_F(OutOfMoves, AnOfferAskedForDuringAClipStillShows) {
    PlayToTheOffer(0);
    // The player opens the pause page over the offer and comes back.
    ui().ShowPage("Pause");
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    ui().ShowPage("Field");
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    RunSeconds(1);
    EXPECT_EQ(page(), "NoMoreMoves") << "while the session waits for an answer, the offer comes back";
}

}  // namespace

namespace {

class TimeLevel : public LevelPlay {};

TEST_F(TimeLevel, TheClockRunsOnGameTimeStopsAtTheGoalAndTurnsItsSecondsIntoBombs) {
    BuildGame({Level(OneSwapLevel(R"("limitation": "Time", "duraction": 10, "firstStarScore": 5, "thirdStarScore": 9)"))});
    StartLevel(1);
    const float atStart = session().timeLeft();
    EXPECT_LT(atStart, 10.0f);
    EXPECT_GT(atStart, 8.0f);

    // Paused, the clock stands still.
    ui().ShowPage("Pause");
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    const float paused = session().timeLeft();
    RunSeconds(2);
    EXPECT_FLOAT_EQ(session().timeLeft(), paused);
    ui().ShowPage("Field");
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    RunSeconds(0.5);
    EXPECT_LT(session().timeLeft(), paused);

    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    ASSERT_TRUE(RunUntil([&] { return session().targetRoutineIsOver(); }, 60 * 10));
    // From here the clock stands: only the bonus takes seconds, one a bomb.
    const float left = session().timeLeft();
    const int bombs = static_cast<int>(std::ceil(left));
    const int score = session().score();
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(page(), "LastYouWin");
    EXPECT_FALSE(session().outOfLimit());
    EXPECT_NEAR(session().timeLeft(), left - static_cast<float>(bombs), 1e-4) << "one bomb per second left, rounded up";
    EXPECT_GE(session().score() - score, 15 * bombs) << "each pays at least a corner bomb's three pieces";
}

TEST_F(TimeLevel, RunningOutOffersMoreTime) {
    BuildGame({Level(OneSwapLevel(R"("limitation": "Time", "duraction": 3, "firstStarScore": 1000)"))});
    shop().NumberItem[0].CurrentNumber = 1;
    StartLevel(1);
    ASSERT_TRUE(RunUntil([&] { return session().wait() && PanelsIdle(); }, 60 * 10));
    EXPECT_EQ(page(), "NoMoreTime");
    EXPECT_LE(session().timeLeft(), 0.0f);
    EXPECT_GT(session().timeLeft(), -0.05f) << "whole ticks of a tenth leave no float remainder";
    ASSERT_TRUE(Click("ExtraTimeButton"));
    EXPECT_NEAR(session().timeLeft(), 15.0f, 0.1f + 1e-4) << "fifteen seconds, and the clock runs on at once";
    RunSeconds(1);
    EXPECT_EQ(page(), "Field");
    EXPECT_NEAR(session().timeLeft(), 14.0f, 0.15f);
}

// Goals other than the score, each met by the one swap of the level, its last move: the
// offer that follows a last move looks at the goal first, so none flashes before the win.
struct GoalCase {
    const char* name;
    const char* members;
};

class Goals : public LevelPlay, public testing::WithParamInterface<GoalCase> {};

TEST_P(Goals, AreMetByClearingWhatTheyAskFor) {
    BuildGame({Level(OneSwapLevel(GetParam().members))});
    StartLevel(1);
    RunSeconds(3);
    EXPECT_TRUE(session().isPlaying()) << "nothing is met before the swap";
    EXPECT_FALSE(session().reachedTheTarget());
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    std::vector<std::string> pages;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (pages.empty() || pages.back() != page()) pages.push_back(page());
            return !session().isPlaying() && PanelsIdle();
        },
        60 * 60));
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "NoMoreMoves"), 0);
    EXPECT_EQ(page(), "LastYouWin");
    EXPECT_EQ(preferences.GetInt("Complete_1"), 1);
    ExpectCountersAtRest();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Goals,
    testing::Values(
        GoalCase{"Colour", R"("moveCount": 1, "target": "Color", "countOfEachTargetCount": [4, 0, 0, 0, 0, 0])"},
        GoalCase{"Jelly", R"("moveCount": 1, "target": "Jelly", "jelly": [".....", ".....", ".....", ".....", "11.1."])"},
        GoalCase{"Block", R"("moveCount": 1, "target": "Block", "block": [".....", ".....", ".....", ".....", "....1"])"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelPlay, AColourGoalCountsThroughTheColourMask) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 5, "target": "Color", "countOfEachTargetCount": [4, 0, 0, 0, 0, 0])"))});
    StartLevel(1);
    const size_t first = static_cast<size_t>(session().colorMask()[0]);
    EXPECT_EQ(session().countOfEachTargetCount()[first], 4) << "the level's first colour is the piece colour the mask gives";
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_LE(session().countOfEachTargetCount()[first], 0);
}

// With three sugar pieces in 30 moves, the k-th is ordered once the share of
// moves left falls to 0.4 + 0.6 (4 - k) / 3: at once, at 24 left, at 18 left.
TEST_F(LevelPlay, SugarIsOrderedAsTheMovesRunDown) {
    BuildGame({Level(R"({"width": 5, "height": 5, "moveCount": 30, "target": "SugarDrop", "targetSugarDropsCount": 3,
                         "sugarDrop": [".....", ".....", ".....", ".....", "SSSSS"]})")});
    StartLevel(1);
    // No swap yet, so the generators make no sugar: the orders pile up where they can be read.
    RunSeconds(2);
    EXPECT_EQ(session().creatingSugarTask(), 1);
    for (const auto& [moves, ordered] : std::vector<std::pair<int, int>>{{25, 1}, {24, 2}, {19, 2}, {18, 3}, {5, 3}}) {
        SessionStateSetup::movesCount(session()) = moves;
        RunSeconds(1.5);
        EXPECT_EQ(session().creatingSugarTask(), ordered) << moves << " moves left";
    }
}

// The end of a level, timed in frames of the fixed 1/60 s step.
class Bonus : public LevelPlay {
protected:
    // Level 1 won by its one swap with `movesLeft` moves to spare (the third star ends the
    // goal at once), up to the frame the bonus begins.
    void WinWithMovesLeft(int movesLeft) {
        BuildGame({Level(OneSwapLevel(R"("moveCount": )" + std::to_string(movesLeft + 1) +
                                      R"(, "firstStarScore": 5, "thirdStarScore": 9)"))});
        StartLevel(1);
        // The play screen carries the banner; a scene built without it gets one here.
        if (!BonusBanner::main()) BuildBonusBanner(scene(), *scene().Find("PlayScreen"));
        ASSERT_FALSE(BonusBanner::main()->shown()) << "hidden while the level is played";
        ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
        ASSERT_TRUE(RunUntil([&] { return session().bonusRunning(); }, 60 * 10));
        scoreBefore = session().score();
    }
    bool Popup() { return page() == "LastYouWin"; }
    int scoreBefore = 0;
};

class BonusLengths : public Bonus, public testing::WithParamInterface<int> {};

TEST_P(BonusLengths, TakeAtMostThreeSecondsAndEveryMovePays) {
    const int movesLeft = GetParam();
    WinWithMovesLeft(movesLeft);
    ASSERT_NE(BonusBanner::main(), nullptr);
    EXPECT_TRUE(BonusBanner::main()->shown()) << "the banner is up as the bonus begins";
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] { return ++frames, Popup(); }, 60 * 30));
    EXPECT_LE(frames, 3 * 60) << "the popup within 3 s of the bonus";
    EXPECT_FALSE(BonusBanner::main()->shown());
    EXPECT_EQ(session().movesCount(), 0);
    // The least a bonus bomb pays on this board: a simple bomb in a corner reaches three pieces.
    EXPECT_GE(session().score() - scoreBefore, 15 * movesLeft) << "no move of the bonus is lost";
    EXPECT_EQ(preferences.GetInt("Best_Score_1"), session().score()) << "the saved score has the whole bonus";
}

INSTANTIATE_TEST_SUITE_P(Table, BonusLengths, testing::Values(7, 30, 90),
                         [](const auto& info) { return std::to_string(info.param) + "MovesLeft"; });

TEST_F(Bonus, ATapSkipsToThePopupAndEveryMoveStillPays) {
    WinWithMovesLeft(20);
    RunFrames(2);
    ASSERT_TRUE(Click("BonusBanner"));
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] { return ++frames, Popup(); }, 60 * 5));
    EXPECT_LE(frames, 6) << "a tenth of a second after the tap";
    EXPECT_FALSE(BonusBanner::main()->shown());
    EXPECT_EQ(session().movesCount(), 0);
    // On a 5 x 5 board a simple bomb's eight neighbours and a cross bomb's two lines of four
    // are both eight pieces at half a piece's 10 points.
    EXPECT_EQ(session().score() - scoreBefore, (1 + 20) * 40) << "the match's own bomb and every move left pay their worth";
    EXPECT_EQ(preferences.GetInt("Best_Score_1"), session().score());
    RunFrame();
    EXPECT_FALSE(board().slotFolder) << "nothing left on the board scores after the win is saved";
    RunSeconds(2);
    EXPECT_EQ(preferences.GetInt("Best_Score_1"), session().score());
}

TEST_F(OutOfMoves, TheOfferFollowsTheLastMoveAndNoThanksEndsTheLevelAtOnce) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 1, "firstStarScore": 1000)"))});
    StartLevel(1);
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] { return ++frames, page() == "NoMoreMoves"; }, 600));
    EXPECT_LT(frames, 60) << "within a second of the swap, its line cleared and refilled";
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    ASSERT_TRUE(Click("ContinueButton"));
    frames = 0;
    ASSERT_TRUE(RunUntil([&] { return ++frames, page() == "YouLose" && PanelsIdle(); }, 600));
    EXPECT_LT(frames, 60) << "the loss popup in place within a second of No, thanks";
    RunSeconds(1);
    EXPECT_FALSE(board().slotFolder) << "the board goes once the camera has left it";
}

class Leaving : public LevelPlay {};

TEST_F(Leaving, QuitFromThePauseMenuRemovesTheBoardAndSavesNothing) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 5)"))});
    StartLevel(1);
    ASSERT_TRUE(Click("PauseButton"));
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    EXPECT_EQ(page(), "Pause");
    EXPECT_EQ(scene().time().timeScale(), 0.0f) << "the pause page stops the game";
    ASSERT_TRUE(Click("QuitButton"));
    ASSERT_TRUE(RunUntil([&] { return page() == "LevelList" && PanelsIdle(); }, 600));
    EXPECT_FALSE(session().isPlaying());
    EXPECT_FALSE(board().slotFolder);
    EXPECT_FALSE(preferences.HasKey("Complete_1"));
    EXPECT_EQ(session().routineCount(), 0u) << "no routine of the quit session runs on";
}

TEST_F(Leaving, RestartAndNextAreRefusedDuringAPanelClip) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 5)")), Level(OneSwapLevel(R"("moveCount": 5)"))});
    StartLevel(1);
    ui().ShowPage("Pause");
    RunFrame();
    ASSERT_GT(static_cast<int>(CPanel::uiAnimation), 0);
    session().RestartLevel();
    session().PlayNextLevel();
    session().Quit();
    EXPECT_TRUE(session().isPlaying()) << "a double tap during a transition does nothing";
    EXPECT_TRUE(board().slotFolder);
    EXPECT_EQ(LevelProfile::main()->level, 1);
}

TEST_F(Leaving, NextLevelAfterAWinOpensItsPopup) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 1, "firstStarScore": 5)")), Level(OneSwapLevel(R"("moveCount": 9)"))});
    StartLevel(1);
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    ASSERT_TRUE(RunUntilEnded());
    ASSERT_EQ(page(), "YouWin");
    ASSERT_TRUE(Click("NextButton"));
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    EXPECT_EQ(page(), "LevelSelectedPopup");
    EXPECT_EQ(LevelProfile::main()->level, 2);
    ASSERT_TRUE(Click("StartButton"));
    RunSeconds(1);
    EXPECT_EQ(session().movesCount(), 9);
    EXPECT_EQ(page(), "Field");
}

// A restart in the middle of the bonus bombs ends that session: nothing of it
// may later save progress for whatever level is chosen next.
TEST_F(Leaving, ARestartDuringTheBonusLeavesNoProgressBehind) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 9, "firstStarScore": 5, "thirdStarScore": 9)")),
               Level(OneSwapLevel(R"("moveCount": 9)"))});
    StartLevel(1);
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    ASSERT_TRUE(RunUntil([&] { return Bombs() >= 3 && session().targetRoutineIsOver(); }, 60 * 20));
    session().RestartLevel();
    EXPECT_FALSE(session().isPlaying());
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    EXPECT_EQ(page(), "LevelSelectedPopup");
    LevelButton::all.at(2)->OnClick();
    RunSeconds(20);
    EXPECT_FALSE(preferences.HasKey("Complete_1"));
    EXPECT_FALSE(preferences.HasKey("Complete_2"));
    EXPECT_FALSE(preferences.HasKey("Best_Score_2"));
    EXPECT_EQ(session().routineCount(), 0u);
}

}  // namespace

namespace {

TEST_F(LevelPlay, StartingASessionAgainEndsTheRoutinesOfTheFirst) {
    BuildGame({Level(OneSwapLevel(R"("moveCount": 5)"))});
    StartLevel(1);
    session().StartSession(FieldTarget::Score, Limitation::Moves);
    const size_t running = session().routineCount();
    ASSERT_GT(running, 0u);
    session().StartSession(FieldTarget::Score, Limitation::Moves);
    EXPECT_EQ(session().routineCount(), running);
    RunSeconds(3);
    EXPECT_TRUE(session().isPlaying());
    EXPECT_FALSE(session().limitationRoutineIsOver());
}

}  // namespace

namespace {

// A level ended by something other than its limit (a board no shuffle could
// save sets the limit as spent): the clock stops and no offer covers the popup.
TEST_F(LevelPlay, ALevelEndedOtherwiseOffersNothingMore) {
    BuildGame({Level(OneSwapLevel(R"("limitation": "Time", "duraction": 3, "firstStarScore": 1000)"))});
    StartLevel(1);
    session().ShuffleEnded(ShuffleResult::Hopeless);
    RunSeconds(0.15);
    const float left = session().timeLeft();
    RunSeconds(0.5);
    EXPECT_FLOAT_EQ(session().timeLeft(), left) << "the clock stops with the level";
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(page(), "YouLose");
    RunSeconds(5);
    EXPECT_EQ(page(), "YouLose");
    EXPECT_FALSE(session().wait());
}

}  // namespace
