/*
 * Runs the level map inside a whole game scene and reads the result off its buttons: padlock,
 * picture, stars, height on the screen and whether culling left them active. A typical test builds
 * some levels, writes progress or best scores into the preferences, shows the LevelList page and
 * then looks. That order matters, because the map takes the saved keys in when it is shown and
 * does not follow them while it stays open. Levels count from 1, and the layout puts higher
 * numbers further up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/LevelMap.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/ScrollRect.hpp"
#include "tests/common/GameFixture.hpp"

namespace {

// Looks at direct children only and returns the first match, or null. Callers here dereference the
// result at once, so a button has to keep its "Locked" and "Stars" children even while they are
// hidden.
engine::GameObject* Child(engine::GameObject& parent, const std::string& name) {
    for (engine::GameObject* child : parent.children())
        if (child->name() == name) return child;
    return nullptr;
}

// The game's map with a number of plain levels, on the reference screen
// (one canvas unit a pixel).
class LevelMap : public testing_support::GameTest {
protected:
    // Every level gets the same star scores, 100, 200 and 300, so tests can tell levels apart only
    // by number and saved progress. Call it before the helpers below, which need the buttons to
    // exist.
    void Build(int count) {
        std::vector<LevelProfile> levels;
        for (int i = 0; i < count; ++i)
            levels.push_back(Level(
                R"({"width": 5, "height": 5, "firstStarScore": 100, "secondStarScore": 200, "thirdStarScore": 300})"));
        BuildGame(levels);
    }
    // Writes the saved key and nothing else; the buttons change at the next ShowMap.
    void Complete(int n) { preferences.SetInt("Complete_" + std::to_string(n), 1); }
    // Waits for the panel clips to end, since taps do nothing before that. A failed ASSERT leaves
    // only this helper, so the test that called it still runs on.
    void ShowMap() {
        ui().ShowPage("LevelList");
        ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    }
    LevelButton& Button(int n) { return *LevelButton::all.at(n); }
    // Reads the lock in two places, the padlock picture and the button's interactable flag. If
    // they differ the test fails but continues, and the padlock's state is returned.
    bool Locked(int n) {
        LevelButton& b = Button(n);
        const bool shownLocked = Child(b.gameObject(), "Locked")->activeSelf();
        const bool tappable = b.GetComponent<engine::Button>()->interactable;
        EXPECT_EQ(shownLocked, !tappable) << "level " << n << ": the padlock and the button disagree";
        return shownLocked;
    }
    std::string Face(int n) { return Button(n).GetComponent<engine::ImageGraphic>()->picture; }
    // The button's height on the screen, in pixels.
    float Height(int n) { return LevelMapOptimizer::ScreenHeightOf(*Button(n).GetComponent<engine::RectTransform>()); }
    // Found by walking up from button 1, so at least one level must have been built.
    LevelMapOptimizer& Optimizer() { return *Button(1).GetComponentInParent<LevelMapOptimizer>(); }
    engine::RectTransform& Content() { return *Optimizer().scrollRect->content; }
    // Where the map was left by the centring: the middle of the screen, give
    // or take the short upward drift that follows it.
    bool Centred(int n) { return std::fabs(Height(n) - 960) < 12; }
};

TEST_F(LevelMap, ButtonsAreNumberedByTheirPlaceAndShowTheirNumber) {
    Build(3);
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(Button(n).gameObject().name(), std::to_string(n));
        EXPECT_EQ(Button(n).profile.level, n);
        ASSERT_TRUE(Button(n).label);
        EXPECT_EQ(Button(n).label->text, std::to_string(n));
    }
    // The centring and culling tests lean on this: a lower number is a lower button.
    EXPECT_LT(Height(1), Height(2)) << "the path rises";
}

TEST_F(LevelMap, WithoutProgressOnlyTheFirstLevelIsOpenAndCentred) {
    Build(4);
    ShowMap();
    // Level 1 has no predecessor to wait for, so it is open with no key saved at all.
    EXPECT_FALSE(Locked(1));
    EXPECT_TRUE(Locked(2));
    EXPECT_TRUE(Locked(4));
    // Centred takes heights strictly between 948 and 972, around 960, half of the 1920 pixel
    // screen.
    EXPECT_TRUE(Centred(1));
    EXPECT_EQ(Face(1), "LevelNodeCurrent") << "the level to play next stands out";
    EXPECT_EQ(Face(2), "LevelNode");
}

TEST_F(LevelMap, AWinUnlocksTheNextLevelWhenTheMapIsShownAgain) {
    Build(6);
    ShowMap();
    Complete(1);
    EXPECT_TRUE(Locked(2)) << "a shown map does not follow the saved keys";
    // Leaving for another page and coming back is what makes the map read the keys again.
    ui().ShowPage("MainMenu");
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    ShowMap();
    EXPECT_FALSE(Locked(2));
    EXPECT_TRUE(Locked(3));
    EXPECT_TRUE(Centred(2));
}

// Only level 2 is won. Level 3 opens because of it, while level 2 itself stays locked because
// level 1 is not won. Levels 1 and 3 are then both open, unwon and followed by a locked level, and
// the map centres on 3.
TEST_F(LevelMap, EachLevelIsJudgedByItsOwnPredecessorAndTheHigherCurrentLevelWins) {
    Build(12);
    Complete(2);
    ShowMap();
    EXPECT_FALSE(Locked(1));
    EXPECT_TRUE(Locked(2));
    EXPECT_FALSE(Locked(3));
    EXPECT_TRUE(Locked(4));
    EXPECT_TRUE(Centred(3));
}

// The last level has no successor to be locked: open and not won, it is the current one.
TEST_F(LevelMap, TheLastLevelOpenAndNotWonIsCurrentAndCentred) {
    Build(5);
    for (int n = 1; n <= 4; ++n) Complete(n);
    ShowMap();
    EXPECT_FALSE(Locked(5));
    EXPECT_EQ(Face(5), "LevelNodeCurrent");
    EXPECT_EQ(Face(4), "LevelNode");
    EXPECT_TRUE(Centred(5));
}

// With levels 1 to 8 won, 9 is the one to play. Once all twelve are won there is no such level,
// and the map must stay where it was scrolled.
TEST_F(LevelMap, FarLevelsAreBroughtToTheMiddleAndAllWonMovesNothing) {
    Build(12);
    for (int n = 1; n <= 8; ++n) Complete(n);
    ShowMap();
    EXPECT_TRUE(Centred(9));
    EXPECT_TRUE(Button(9).gameObject().activeSelf());

    LevelButtonLocker::UnlockAllLevels();
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(preferences.GetInt("Complete_" + std::to_string(n)), 1) << n;
    // Unlocking stops at the last level and leaves no key for a level that does not exist.
    EXPECT_FALSE(preferences.HasKey("Complete_13"));
    ui().ShowPage("MainMenu");
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    // A position picked by hand: if it survives the next ShowMap, no centring took place.
    Content().anchoredPosition.y = -500;
    ShowMap();
    EXPECT_NEAR(Content().anchoredPosition.y, -500, 1) << "with every level open no button is current";
}

TEST_F(LevelMap, OnlyButtonsWithinTheMarginOfTheScreenStayActive) {
    Build(6);
    ShowMap();
    ASSERT_EQ(Optimizer().offset, 50);
    ASSERT_EQ(Optimizer().levels.size(), 6u);
    // Put level 3 just below the screen, then just inside the margin.
    for (const auto& [below, active] : std::vector<std::pair<float, bool>>{{-60, false}, {-40, true}}) {
        SCOPED_TRACE(below);
        // Moves the whole map by the gap between where button 3 is and where it should be, which
        // lands it exactly at `below`. With a margin of 50, -60 is outside and -40 inside. The
        // second pass measures button 3 while it is inactive, so its height must not depend on
        // being active.
        Content().anchoredPosition.y += below - Height(3);
        // The position was written directly rather than dragged, so the test asks for the culling
        // itself.
        Optimizer().OnScroll({0, 0});
        EXPECT_EQ(Button(3).gameObject().activeSelf(), active);
        EXPECT_FALSE(Button(2).gameObject().activeSelf()) << "lower still";
        EXPECT_TRUE(Button(4).gameObject().activeSelf());
    }
    // And one far above the top of the screen.
    Content().anchoredPosition.y += 1920 + 60 - Height(3);
    // Button 3 now sits at 1980, past the upper limit of 1920 + 50 = 1970, while button 1 has come
    // up into view.
    Optimizer().OnScroll({0, 0});
    EXPECT_FALSE(Button(3).gameObject().activeSelf());
    EXPECT_TRUE(Button(1).gameObject().activeSelf());
}

TEST_F(LevelMap, DraggingTheMapCullsAsItScrolls) {
    Build(12);
    ShowMap();
    EXPECT_FALSE(Button(12).gameObject().activeSelf()) << "far above the first screen";
    backend().MouseDown({540, 1500});
    RunFrame();
    // Twenty steps of 60 pixels pull the pointer from 1500 down to 300, and the map follows it
    // downwards by about 1200. One frame per step lets the scrolling see a drag and not a single
    // jump.
    for (int i = 1; i <= 20; ++i) {
        backend().MouseMove({540, 1500 - 60.0f * static_cast<float>(i)});
        RunFrame();
    }
    RunFrames(30);  // held still, so the release does not fling the map on
    backend().MouseUp({540, 300});
    RunSeconds(1);
    EXPECT_FALSE(Button(1).gameObject().activeSelf()) << "dragged below the screen";
    EXPECT_TRUE(Button(5).gameObject().activeSelf());
}

// The star scores are inclusive: 99 earns nothing, 100 the first star, and 199 still only one.
// Scores far above the last limit stay at three.
TEST_F(LevelMap, StarsCountBestScoresAtOrAboveEachStarScore) {
    struct Case {
        int best;
        int stars;
    };
    for (const Case& c :
         {Case{99, 0}, Case{100, 1}, Case{199, 1}, Case{200, 2}, Case{201, 2}, Case{300, 3}, Case{5000, 3}})
        EXPECT_EQ(ScoreStarFromMemory::StarsFor(c.best, 100, 200, 300), c.stars) << c.best;
}

TEST_F(LevelMap, TheMapShowsTheStarsOfTheSavedBestScore) {
    Build(5);
    preferences.SetInt("Best_Score_1", 100);  // exactly the first star, as a win counts it
    preferences.SetInt("Best_Score_2", 200);
    preferences.SetInt("Best_Score_3", 300);
    preferences.SetInt("Best_Score_4", 0);
    for (int n = 1; n <= 4; ++n) Complete(n);
    ShowMap();
    // A disabled image counts as "none" whatever picture it still holds.
    auto stars = [&](int n) -> std::string {
        const auto* image = Child(Button(n).gameObject(), "Stars")->GetComponent<engine::ImageGraphic>();
        return image->enabled() ? image->picture : "none";
    };
    EXPECT_EQ(stars(1), "Stars1");
    EXPECT_EQ(stars(2), "Stars2");
    EXPECT_EQ(stars(3), "Stars3");
    EXPECT_EQ(stars(4), "none") << "a best score of 0";
    EXPECT_EQ(stars(5), "none") << "no best score";
    // Level 2 has a saved best of 200, which reaches the second limit exactly.
    EXPECT_EQ(ScoreStarFromMemory::HowManyStars(2), 2);
    EXPECT_EQ(ScoreStarFromMemory::HowManyStars(99), 0) << "no such level";
}

// The same click is made twice, during the clip and after it. The second one working shows that
// the clip, not the button, stopped the first.
TEST_F(LevelMap, ATapDuringAPanelClipDoesNothing) {
    Build(2);
    ui().ShowPage("LevelList");
    RunFrame();
    // Guards the test itself: without a clip under way the first click would prove nothing.
    ASSERT_GT(static_cast<int>(CPanel::uiAnimation), 0);
    LevelProfile* before = LevelProfile::main();
    Button(1).GetComponent<engine::Button>()->Click();
    EXPECT_EQ(LevelProfile::main(), before);
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    EXPECT_EQ(page(), "LevelList");
    ASSERT_TRUE(Button(1).GetComponent<engine::Button>()->Click());
    ASSERT_TRUE(RunUntil([&] { return PanelsIdle(); }, 600));
    EXPECT_EQ(page(), "LevelSelectedPopup");
    // Compares addresses: the chosen level is the button's own profile, not a copy of it.
    EXPECT_EQ(LevelProfile::main(), &Button(1).profile);
}

TEST_F(LevelMap, ALockedLevelTakesNoTap) {
    Build(2);
    ShowMap();
    EXPECT_FALSE(Button(2).GetComponent<engine::Button>()->Click());
    // Gives a page change the chance to happen before the page is checked.
    RunFrame();
    EXPECT_EQ(page(), "LevelList");
}

}  // namespace
