#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "pieces/Bombs.hpp"
#include "platform/Scene.hpp"
#include "tests/common/GameFixture.hpp"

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

    int mostBombs = 0, fewestMoves = 8;
    ASSERT_TRUE(RunUntil(
        [&] {
            mostBombs = std::max(mostBombs, Bombs());
            fewestMoves = std::min(fewestMoves, session().movesCount);
            return !session().isPlaying && PanelsIdle();
        },
        60 * 120));
    EXPECT_EQ(page(), "YouWin") << "a next level exists";
    EXPECT_TRUE(session().reachedTheTarget);
    EXPECT_EQ(session().movesCount, 0) << "the seven moves left became bombs";
    EXPECT_EQ(mostBombs, 6) << "bombs come in batches of six";
    EXPECT_EQ(audio().CountOf("CreateBomb") + audio().CountOf("CreateCrossBomb"), 8u) << "the match's bomb and seven more";
    EXPECT_GE(session().score, 20);
    EXPECT_EQ(preferences.GetInt("Best_Score_1"), session().score);
    EXPECT_EQ(preferences.GetInt("Complete_1"), 1);
    EXPECT_FALSE(preferences.HasKey("Complete_2"));
    EXPECT_EQ(audio().CountOf("YouWin"), 1u);
    ExpectCountersAtRest();
    EXPECT_FALSE(board().slotFolder) << "the board is removed";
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
            return !session().isPlaying && PanelsIdle();
        },
        60 * 60));
    EXPECT_EQ(std::count(pages.begin(), pages.end(), "NoMoreMoves"), 0);
    EXPECT_FALSE(session().wait);
    EXPECT_EQ(page(), "LastYouWin");
}

class OutOfMoves : public LevelPlay {
protected:
    void PlayToTheOffer(int extraMoves) {
        BuildGame({Level(OneSwapLevel(R"("moveCount": 1, "firstStarScore": 1000)"))});
        shop().NumberItem[1].CurrentNumber = extraMoves;
        StartLevel(1);
        ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
        ASSERT_TRUE(RunUntil([&] { return session().wait && PanelsIdle(); }, 60 * 30));
        EXPECT_EQ(page(), "NoMoreMoves");
        EXPECT_EQ(session().movesCount, 0);
    }
};

TEST_F(OutOfMoves, ExtraMovesFromStockResumePlay) {
    PlayToTheOffer(1);
    ASSERT_TRUE(Click("ExtraMovesButton"));
    EXPECT_EQ(session().movesCount, 5);
    EXPECT_EQ(shop().GetItem(1), 0);
    EXPECT_FALSE(session().wait);
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    EXPECT_EQ(page(), "Field");
    EXPECT_TRUE(session().isPlaying);
    RunSeconds(3);
    EXPECT_EQ(page(), "Field") << "play goes on with the bought moves";
}

TEST_F(OutOfMoves, WithoutStockTheOfferStaysAndContinueLoses) {
    PlayToTheOffer(0);
    Click("ExtraMovesButton");
    EXPECT_EQ(session().movesCount, 0);
    EXPECT_TRUE(session().wait);
    RunSeconds(2);
    EXPECT_EQ(page(), "NoMoreMoves");
    ASSERT_TRUE(Click("ContinueButton"));
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(page(), "YouLose");
    EXPECT_TRUE(session().outOfLimit);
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
