/*
 * Drives the built game through its pages the way a player does and reads the result back from the
 * scene. Each test builds a game from one or more level descriptions, moves to a page, waits until
 * the panels settle, then compares label texts, picture names, coins, stock or rectangles.
 * Navigation goes through real button clicks where the path matters and through a direct page
 * request where only the destination does. The later tests measure rectangles on a 1080 by 1920
 * screen, so they depend on layout having finished before they look.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "menus/LevelButton.hpp"
#include "menus/UIServer.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "session/AudioAssistant.hpp"
#include "session/HudCounters.hpp"
#include "session/HudMasks.hpp"
#include "session/SessionAssistant.hpp"
#include "tests/common/GameFixture.hpp"

namespace {

using engine::GameObject;
using engine::Rect;
using testing_support::Require;

// Names no target, and the popup test expects it to read as a score goal: 300 points within 22
// moves.
const char* const kMovesLevel = R"({"width": 5, "height": 5, "moveCount": 22, "firstStarScore": 300})";
// The last row holds five jelly cells, which is the "5" the jelly counter must show, and 100
// seconds is the "01:40" in the popup's goal.
const char* const kTimeLevel = R"({"width": 5, "height": 5, "limitation": "Time", "duraction": 100, "target": "Jelly",
                                   "jelly": [".....", ".....", ".....", ".....", "11111"]})";

// The game's screens as the player meets them, on the reference screen (one
// canvas unit a pixel).
class Screens : public testing_support::GameTest {
protected:
    // Fills the map with copies of one level, so a test may open level 1 without caring which of
    // them it gets.
    void Build(int levels = 6) {
        std::vector<LevelProfile> set(static_cast<size_t>(levels), Level(kMovesLevel));
        BuildGame(set);
    }
    // Returns false if the panels are still moving when the limit of 600 runs out, so a stuck
    // transition fails a test instead of hanging it.
    bool Idle() {
        return RunUntil([&] { return PanelsIdle(); }, 600);
    }
    // Asks for the page directly, without a button press, so it works from wherever the game
    // stands. A page that never settles stops the test here with its name, not later at some
    // unrelated check.
    void Go(const std::string& p) {
        ui().ShowPage(p);
        Require(Idle(), "the page " + p + " never settled");
    }
    // Shows level 1's popup, or starts level 1, the player's way.
    void Open(const std::string& p) {
        // These pages need a chosen level, and all but the popup need a started one, so they are
        // reached through the map. Other names, such as "Store" or "YouLose", are requested
        // directly and no level is started for them.
        if (p == "LevelSelectedPopup" || p == "Field" || p == "Pause" || p == "Cut" || p == "Finger" || p == "Switch") {
            Go("LevelList");
            LevelButton::all.at(1)->OnClick();
            Require(Idle(), "the popup never settled");
            if (p == "LevelSelectedPopup") return;
            Require(Click("StartButton"), "no start");
            RunSeconds(1);
            Require(Idle(), "the play screen never settled");
            if (p == "Field") return;
        }
        // Reached for pages outside the list and also for "Pause", "Cut", "Finger" and "Switch",
        // which are opened over the level started above.
        Go(p);
    }
    // A label that cannot be found yields "<hidden>", so a comparison fails with a readable text.
    // An object that is found must carry a Text component, because the component is used
    // unchecked.
    std::string Text(const char* name) {
        GameObject* object = scene().Find(name);
        return object ? object->GetComponent<engine::Text>()->text : "<hidden>";
    }
    // Relies on the scene's Find passing over hidden objects, so a counter that exists but is
    // switched off counts as not shown.
    bool Shown(const char* name) { return scene().Find(name) != nullptr; }

    // Every shown object below "UI", depth first.
    std::vector<GameObject*> ShownObjects() {
        std::vector<GameObject*> out;
        // A lambda has no name inside its own body, so the walk receives itself as its first
        // argument in order to recurse.
        auto walk = [&](auto& self, GameObject& o) -> void {
            // Stopping here drops the whole branch, which loses nothing: children of an inactive
            // object are not active in the hierarchy either.
            if (!o.activeInHierarchy()) return;
            out.push_back(&o);
            for (GameObject* child : o.children()) self(self, *child);
        };
        walk(walk, *scene().Find("UI"));
        return out;
    }
    // Starts at the parent, so an object that clips its own children is not itself treated as
    // clipped.
    static bool UnderClip(const GameObject& o) {
        for (const GameObject* p = o.parent(); p; p = p->parent())
            if (const auto* r = p->GetComponent<engine::RectTransform>(); r && r->clipsChildren) return true;
        return false;
    }
    // The panel (a child of "UI") an object belongs to.
    static const GameObject* PanelOf(const GameObject* o) {
        while (o->parent() && o->parent()->name() != "UI") o = o->parent();
        // For an object with no "UI" above it the climb ends at its topmost ancestor, so the
        // result is never null for a valid object.
        return o;
    }
};

// ---- Every button does what it says ----

struct ClickCase {
    const char* name;
    const char* from;    // the page it is on
    const char* button;  // its object's name
    const char* to;      // the page it leads to
};
// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ScreenButtons : public Screens, public testing::WithParamInterface<ClickCase> {};

// The page on arrival is compared by name, so a button that does nothing fails as surely as one
// that leads to the wrong page.
TEST_P(ScreenButtons, LeadWhereTheySay) {
    Build();
    Open(GetParam().from);
    // Asserted, not expected: without the click the later page check would only report the
    // starting page.
    ASSERT_TRUE(Click(GetParam().button));
    RunSeconds(1);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), GetParam().to);
}

// The last argument turns each case's name into the test's name, so names must be unique and use
// only letters, digits and underscores. "ALevelOpensItsPopup" clicks an object called "1", the map
// button of level 1.
INSTANTIATE_TEST_SUITE_P(
    Pages, ScreenButtons,
    testing::Values(ClickCase{"PlayOpensTheMap", "MainMenu", "PlayButton", "LevelList"},
                    ClickCase{"StoreFromTheMenu", "MainMenu", "StoreButton", "Store"},
                    ClickCase{"StoreBackReturns", "Store", "BackButton", "MainMenu"},
                    ClickCase{"MapBackToTheMenu", "LevelList", "MapBackButton", "MainMenu"},
                    ClickCase{"StoreFromTheMap", "LevelList", "MapStoreButton", "Store"},
                    ClickCase{"ALevelOpensItsPopup", "LevelList", "1", "LevelSelectedPopup"},
                    ClickCase{"PopupClosesToTheMap", "LevelSelectedPopup", "CloseButton", "LevelList"},
                    ClickCase{"StartPlays", "LevelSelectedPopup", "StartButton", "Field"},
                    ClickCase{"PausePauses", "Field", "PauseButton", "Pause"},
                    ClickCase{"ResumeResumes", "Pause", "ResumeButton", "Field"},
                    ClickCase{"QuitGoesToTheMap", "Pause", "QuitButton", "LevelList"},
                    ClickCase{"RestartOpensThePopupAgain", "Pause", "RestartButton", "LevelSelectedPopup"},
                    ClickCase{"CutOpensItsPage", "Field", "CutBooster", "Cut"},
                    ClickCase{"CancelLeavesTheBooster", "Cut", "CancelButton", "Field"}),
    [](const auto& info) { return std::string(info.param.name); });

// The store's back button depends on how the store was reached. The table above opens it directly
// and lands on the main menu; here it is entered from the map and must return there.
TEST_F(Screens, StoreBackFromTheMapReturnsToTheMap) {
    Build();
    Go("LevelList");
    ASSERT_TRUE(Click("MapStoreButton"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Click("BackButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "LevelList");
}

// The expected numbers are those of the moves level: width 5, 22 moves, 300 points. The level has
// neither a clock nor jelly, so those two counters must be hidden and not merely show zero.
TEST_F(Screens, StartBuildsTheBoardAndShowsTheLevelsCounts) {
    Build();
    Open("Field");
    // The width is read through this field, so a missing board has to end the test first.
    ASSERT_TRUE(board().field);
    EXPECT_EQ(board().width(), 5);
    EXPECT_EQ(Text("LevelLabel"), "Level 1");
    EXPECT_EQ(Text("MovesCount"), "22");
    EXPECT_FALSE(Shown("TimeCount")) << "a moves level";
    EXPECT_EQ(Text("TargetScore"), "300");
    EXPECT_FALSE(Shown("JellyCount"));
    EXPECT_EQ(Text("CoinIG"), "200");
}

TEST_F(Screens, ATimeLevelShowsItsClockAndItsGoal) {
    // The set holds one level here, and the map still offers it as level 1.
    BuildGame({Level(kTimeLevel)});
    Go("LevelList");
    LevelButton::all.at(1)->OnClick();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Text("Goal"), "Clear all the jelly. You have 01:40.");
    ASSERT_TRUE(Click("StartButton"));
    // A little over a second of play takes the clock below its 100 seconds. The label is compared
    // with the formatted time left at that moment, so the exact number of elapsed seconds does not
    // matter.
    RunSeconds(1.2);
    EXPECT_EQ(Text("TimeCount"), Timer::ToTimerFormat(session().timeLeft()));
    EXPECT_LT(session().timeLeft(), 100) << "the clock runs";
    EXPECT_FALSE(Shown("MovesCount"));
    EXPECT_EQ(Text("JellyCount"), "5");
    EXPECT_FALSE(Shown("SwitchBooster")) << "it gives back a move: moves levels only";
    EXPECT_TRUE(Shown("CutBooster"));
}

TEST_F(Screens, TheLevelPopupDescribesTheLevelChosen) {
    Build();
    // Stored after the game is built but before the popup opens, so the popup has to read the best
    // score when it is shown.
    preferences.SetInt("Best_Score_1", 420);
    Open("LevelSelectedPopup");
    EXPECT_EQ(Text("Title"), "Level 1");
    EXPECT_EQ(Text("Goal"), "Score 300 points. You have 22 moves.");
    EXPECT_EQ(Text("BestScore"), "420");
}

TEST_F(Screens, ABuyButtonBuysItsItem) {
    Build();
    Go("Store");
    // The new game owns 200 coins and one of each item tested here. Item 2 costs 100, leaving 100,
    // and a pack holds five units, so the stock goes from 1 to 6.
    ASSERT_TRUE(Click("BuyButton_2"));
    EXPECT_EQ(shop().GetItem(2), 6);
    EXPECT_EQ(shop().YoutCurrentCoin, 100);
    EXPECT_EQ(Text("ItemIS_2"), "6");
    EXPECT_EQ(Text("CointIS"), "100");
    // The click itself still succeeds; what must not happen is the purchase, so the stock stays at
    // 1.
    ASSERT_TRUE(Click("BuyButton_3"));  // 120 coins: too dear now
    EXPECT_EQ(shop().GetItem(3), 1);
}

TEST_F(Screens, AnOfferWithNoneLeftLeadsToTheStoreAndBack) {
    Build();
    Go("Field");
    // Emptied before the offer opens, because the offer's text depends on the stock.
    shop().NumberItem[1].CurrentNumber = 0;
    Go("NoMoreMoves");
    EXPECT_EQ(Text("Price"), "None left: this buys 5 for 60 coins");
    ASSERT_TRUE(Click("OfferStoreButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Store");
    ASSERT_TRUE(Click("BuyButton_1"));
    // Here the store was entered from the offer, so going back must lead to the offer, whose text
    // has to be worked out again from the new stock.
    ASSERT_TRUE(Click("BackButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "NoMoreMoves");
    EXPECT_EQ(Text("Price"), "Uses one of your items") << "bought: the offer can be taken now";
}

TEST_F(Screens, TheMusicSwitchShowsWhatItDid) {
    Build();
    // Looks the button up anew on each call, so it reports the picture as it is now and not as it
    // was when the lambda was made.
    auto icon = [&] { return scene().Find("MuteButton")->GetComponent<engine::ImageGraphic>()->picture; };
    EXPECT_EQ(icon(), "IconMusic");
    ASSERT_TRUE(Click("MuteButton"));
    EXPECT_TRUE(AudioAssistant::main()->mute);
    EXPECT_EQ(icon(), "IconMusicOff");
    EXPECT_EQ(preferences.GetInt("Mute"), 1);
}

TEST_F(Screens, AButtonTakesARealTapAndLooksPressedWhileHeld) {
    Build();
    GameObject* play = scene().Find("PlayButton");
    ASSERT_NE(play, nullptr);
    // With one canvas unit to a pixel, the centre of the button's screen rectangle can be used
    // directly as the pointer position.
    const engine::Vector2 at = play->GetComponent<engine::RectTransform>()->screenRect().center();
    backend().MouseDown(at);
    // A frame has to pass between press and release, or the held look could not be observed.
    RunFrame();
    const auto* face = play->GetComponent<engine::ImageGraphic>();
    // Y grows upwards on this screen, so a negative offset moves the face down.
    EXPECT_LT(face->stateOffset.y, 0) << "the face sinks over its lip";
    EXPECT_LT(face->stateTint.r, 1) << "and darkens";
    // Released at the same point, so the press counts as a click and opens the map.
    backend().MouseUp(at);
    RunFrame();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "LevelList");
}

// ---- What costs coins says so ----

std::string Face(GameObject* button) { return button ? button->GetComponent<engine::ImageGraphic>()->picture : "<hidden>"; }

TEST_F(Screens, StoreItemsThePlayerCannotPayForAreGreyAndAPressSaysWhy) {
    Build();
    Go("Store");
    shop().AddCurrentCoin(-100);  // 100 left: everything but the 120-coin bombs
    RunFrame();
    for (int i = 0; i < 7; ++i) {
        const std::string name = "BuyButton_" + std::to_string(i);
        // Strictly greater: with 100 coins left an item that costs exactly 100, such as item 2,
        // can still be bought and must not be grey.
        const bool dear = shop().NumberItem[static_cast<size_t>(i)].Price > 100;
        EXPECT_EQ(Face(scene().Find(name)) == "ButtonGrey", dear) << name;
    }
    // A grey button still takes the press, since the press is what brings up the note with the
    // reason.
    ASSERT_TRUE(Click("BuyButton_3"));
    EXPECT_EQ(shop().GetItem(3), 1) << "nothing bought";
    EXPECT_EQ(Text("NoteText"), "You need 120 coins; you have 100.");
    ASSERT_TRUE(Click("GetCoinsButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Store");

    // Back to 200 coins, which covers the 120. The colour and the note must both follow the
    // balance without the page being opened again.
    shop().AddCurrentCoin(100);
    RunFrame();
    EXPECT_NE(Face(scene().Find("BuyButton_3")), "ButtonGrey");
    EXPECT_FALSE(Shown("CoinNote")) << "a note about a price that can now be paid goes";
    ASSERT_TRUE(Click("BuyButton_3"));
    EXPECT_EQ(shop().GetItem(3), 6);
}

// The offer's button with none in stock: it buys a pack and plays on when the coins reach,
// and is grey and says why when they do not, instead of staying green and doing nothing.
struct OfferCase {
    const char* name;
    // What the player holds before the offer opens; the last four fields are what must be true
    // after the button is pressed once.
    int stock, coins;
    bool grey;
    int movesAdded, coinsAfter, stockAfter;
    const char* pageAfter;
};
void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.name; }

class ExtraMovesOffer : public Screens, public testing::WithParamInterface<OfferCase> {};

TEST_P(ExtraMovesOffer, TakesWhatThePlayerHasOrSaysWhatIsMissing) {
    const OfferCase& c = GetParam();
    Build();
    Open("Field");
    shop().NumberItem[1].CurrentNumber = c.stock;
    // Adds the difference, so the balance becomes exactly the case's coins whatever it was: from
    // 200, a case with 59 coins adds -141.
    shop().AddCurrentCoin(c.coins - shop().GetCurrentCoin());
    // Taken after the level has started, so that only moves given by the offer count towards the
    // difference.
    const int moves = session().movesCount();
    // Opened only after stock and coins are set, because the button's colour is checked at once,
    // before any click.
    Go("NoMoreMoves");
    EXPECT_EQ(Face(scene().Find("ExtraMovesButton")) == "ButtonGrey", c.grey);
    ASSERT_TRUE(Click("ExtraMovesButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(session().movesCount() - moves, c.movesAdded);
    EXPECT_EQ(shop().GetCurrentCoin(), c.coinsAfter);
    EXPECT_EQ(shop().GetItem(1), c.stockAfter);
    EXPECT_EQ(page(), c.pageAfter);
    // The note and the grey button go together: a player who can pay or has stock must see
    // neither.
    EXPECT_EQ(Shown("NoteText"), c.grey);
    if (c.grey) {
        EXPECT_EQ(Text("NoteText"), "You need 60 coins; you have " + std::to_string(c.coins) + ".");
    }
}

// With none left and 200 coins, the press buys a pack of five for 60 and uses one unit at once,
// leaving 140 coins and a stock of 4. The last case stops one coin short of the price, at 59, to
// pin the boundary.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtraMovesOffer,
    testing::Values(OfferCase{"InStock", 1, 0, false, 5, 0, 0, "Field"},
                    OfferCase{"NoneLeftButCoins", 0, 200, false, 5, 140, 4, "Field"},
                    OfferCase{"NoneLeftNoCoins", 0, 59, true, 0, 59, 0, "NoMoreMoves"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Settings ----

TEST_F(Screens, TheSettingsPageHoldsBothSwitchesTheOverlayKeyAndTheDataFolder) {
    Build();
    ASSERT_TRUE(Click("SettingsButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Settings");
    EXPECT_NE(Text("DebugHint").find("F3"), std::string::npos);
    EXPECT_FALSE(Text("DataFolder").empty());
    EXPECT_TRUE(Shown("MuteButton"));
    // The search is repeated on each call, so after the settings page closes the same lambda reads
    // the switch on the main menu.
    auto icon = [&] { return scene().Find("EffectsButton")->GetComponent<engine::ImageGraphic>()->picture; };
    EXPECT_EQ(icon(), "IconSound");
    ASSERT_TRUE(Click("EffectsButton"));
    // The default of 1 makes a missing entry fail this check, so it passes only if the switch
    // really stored 0.
    EXPECT_EQ(preferences.GetInt("Effects", 1), 0);
    EXPECT_EQ(icon(), "IconSoundOff");
    ASSERT_TRUE(Click("SettingsCloseButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "MainMenu");
    EXPECT_EQ(icon(), "IconSoundOff") << "the main menu's switch shows the same state";
    ASSERT_TRUE(Click("EffectsButton"));
    EXPECT_EQ(preferences.GetInt("Effects", 1), 1);
}

// ---- The head-up display reads at a glance ----

Rect RectOf(GameObject* o) { return o->GetComponent<engine::RectTransform>()->screenRect(); }
// The comparisons are strict, so rectangles that merely share an edge do not overlap: spans 0 to
// 10 and 10 to 20 give 10 > 10, which is false.
bool Overlap(const Rect& a, const Rect& b) {
    return std::min(a.max().x, b.max().x) > std::max(a.min.x, b.min.x) &&
           std::min(a.max().y, b.max().y) > std::max(a.min.y, b.min.y);
}
// Gathers all active objects of that name, the root included, for names that occur more than once,
// such as the three stars.
std::vector<GameObject*> Named(GameObject& root, const std::string& name) {
    std::vector<GameObject*> out;
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (!o.activeInHierarchy()) return;
        if (o.name() == name) out.push_back(&o);
        for (GameObject* child : o.children()) self(self, *child);
    };
    walk(walk, root);
    return out;
}

TEST_F(Screens, TheScoreBarsStarsAreLargeLightAndClearOfTheScore) {
    Build();
    Open("Field");
    GameObject& bar = *scene().Find("ScoreBar");
    const std::vector<GameObject*> stars = Named(bar, "Star");
    ASSERT_EQ(stars.size(), 3u);
    for (GameObject* star : stars) {
        EXPECT_FALSE(Overlap(RectOf(star), RectOf(scene().Find("ScoreCount")))) << "a star covers the score";
        EXPECT_GE(RectOf(star).size.x, 56) << "a star too small to read on a phone";
        EXPECT_EQ(star->GetComponent<engine::ImageGraphic>()->picture, "StarHudEmpty") << "the outline for the dark plate";
    }
}

TEST_F(Screens, ColourGoalsKeepTheirCountsBesideTheirIconsEvenlySpaced) {
    // Four of the six counts are above zero (4, 3, 6 and 2), which is why exactly four cells are
    // expected below.
    BuildGame({Level(R"({"width": 5, "height": 5, "chipCount": 5, "target": "Color",
                         "countOfEachTargetCount": [4, 3, 0, 6, 2, 0]})")});
    Open("Field");
    RunFrames(2);  // the layout places the cells left after the bar's first look
    const ColorTargetBar* bar = scene().FindObjectOfType<ColorTargetBar>();
    ASSERT_NE(bar, nullptr);
    std::vector<Rect> cells;
    for (const engine::Ref<GameObject>& ref : bar->items) {
        GameObject* item = ref.get();
        // Entries that are empty or switched off belong to colours without a goal and must not be
        // counted as cells.
        if (!item || !item->activeSelf()) continue;
        // The piece's picture: the item's own, or an "Icon" beside its count.
        GameObject* icon = item->GetComponent<engine::ImageGraphic>() ? item : nullptr;
        GameObject* count = nullptr;
        // The conditional chooses which pointer is assigned: a child called "Icon" becomes the
        // icon and a child of any other name becomes the count. Where the item carries the picture
        // itself, the icon is already set and only the count is filled in.
        for (GameObject* part : item->children()) (part->name() == "Icon" ? icon : count) = part;
        ASSERT_TRUE(icon && count);
        EXPECT_FALSE(Overlap(RectOf(icon), RectOf(count))) << item->name() << ": the count covers the icon";
        cells.push_back(RectOf(item));
    }
    // Also guards the fixed indexes 0 to 3 used below.
    ASSERT_EQ(cells.size(), 4u) << "one cell per colour still to clear";
    for (size_t i = 0; i < cells.size(); ++i)
        for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_FALSE(Overlap(cells[i], cells[j]));
    // Two to a row, packed: the same gap across each row and down each column.
    EXPECT_NEAR(cells[1].min.x - cells[0].max().x, cells[3].min.x - cells[2].max().x, 0.5f);
    // Cells 0 and 1 form the upper row and 2 and 3 the lower. As y grows upwards, the gap in a
    // column is the upper cell's bottom minus the lower cell's top.
    EXPECT_NEAR(cells[0].min.y - cells[2].max().y, cells[1].min.y - cells[3].max().y, 0.5f);
    // The middle between the left edge of the first cell and the right edge of the second is the
    // middle of the whole group.
    const Rect goal = RectOf(scene().Find("Goal"));
    EXPECT_NEAR((cells[0].min.x + cells[1].max().x) / 2, goal.center().x, 0.5f) << "centred under the title";
}

struct RowCase {
    const char* name;
    const char* level;
};
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class BoosterRow : public Screens, public testing::WithParamInterface<RowCase> {};

// Compares the free space left and right of the visible buttons, so it holds for any number of
// them and needs no fixed positions.
TEST_P(BoosterRow, IsCentredWhateverTheLevelOffers) {
    BuildGame({Level(GetParam().level)});
    Open("Field");
    RunFrame();
    // The plate the buttons stand on: the nearest rectangle above them with a picture.
    GameObject* row = scene().Find("CutBooster")->parent();
    GameObject* plate = row;
    while (plate && !plate->GetComponent<engine::ImageGraphic>()) plate = plate->parent();
    ASSERT_NE(plate, nullptr);
    const Rect area = RectOf(plate);
    // Starting values far outside the screen let the first visible button set both edges. If no
    // button were visible they would stay there and the comparison would fail.
    float left = 1e9f, right = -1e9f;
    for (GameObject* button : row->children()) {
        // A booster the level does not offer is switched off but remains a child of the row, so
        // counting it would distort the edges.
        if (!button->activeSelf()) continue;
        left = std::min(left, RectOf(button).min.x);
        right = std::max(right, RectOf(button).max().x);
    }
    EXPECT_NEAR(left - area.min.x, area.max().x - right, 1.0f);
}

// A time level offers one booster fewer (the switch gives back a move).
INSTANTIATE_TEST_SUITE_P(Levels, BoosterRow,
                         testing::Values(RowCase{"Moves", kMovesLevel}, RowCase{"Time", kTimeLevel}),
                         [](const auto& info) { return std::string(info.param.name); });

// The back key on the pages the menu tests do not reach: a booster's page
// keeps the play screen, so it pauses; over an end popup there is no screen
// it knows, so it does nothing.
TEST_F(Screens, TheBackKeyPausesABoosterAndLeavesAnEndPopup) {
    Build();
    // Both cases run in one game, one after the other: the second starts from the pause page the
    // first one ended on.
    for (const auto& [from, to] :
         std::vector<std::pair<const char*, const char*>>{{"Cut", "Pause"}, {"YouLose", "YouLose"}}) {
        SCOPED_TRACE(from);
        Open(from);
        backend().KeyDown(engine::Key::Escape);
        // The key is held for a whole frame so that the game can see it go down before it comes
        // up.
        RunFrame();
        backend().KeyUp(engine::Key::Escape);
        RunFrame();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(page(), to);
    }
}

// ---- Every page fits the screen ----

class PageLayout : public Screens, public testing::WithParamInterface<const char*> {};

// Runs two checks in one walk: each drawn object outside a clipping parent must lie on the screen,
// and the buttons that can be reached are gathered for the pairwise comparison at the end.
TEST_P(PageLayout, FitsTheReferenceScreenAndNoTwoButtonsOverlap) {
    Build();
    Open(GetParam());
    ASSERT_EQ(page(), GetParam());
    std::vector<std::pair<GameObject*, Rect>> live;
    for (GameObject* o : ShownObjects()) {
        const auto* rt = o->GetComponent<engine::RectTransform>();
        const auto* g = o->GetComponent<engine::Graphic>();
        // Content below a clipping parent, such as a list that scrolls, may lie beyond the screen
        // without being seen there, so it is left out.
        if (!rt || !g || !g->isActiveAndEnabled() || UnderClip(*o)) continue;
        const Rect r = rt->screenRect();
        // A popup's own picture is its dimmed backdrop, larger than the screen on purpose.
        const bool backdrop = o->parent() && o->parent()->name() == "UI";
        if (!backdrop) {
            // Half a unit of tolerance absorbs rounding in the layout.
            EXPECT_GE(r.min.x, -0.5f) << o->name() << " sticks out on the left";
            EXPECT_GE(r.min.y, -0.5f) << o->name() << " sticks out at the bottom";
            EXPECT_LE(r.max().x, 1080.5f) << o->name() << " sticks out on the right";
            EXPECT_LE(r.max().y, 1920.5f) << o->name() << " sticks out at the top";
        }
        const auto* b = o->GetComponent<engine::Button>();
        if (!b || !b->isActiveAndEnabled()) continue;
        // A button behind another panel's picture (a popup's backdrop, a hint) is out of reach.
        const std::vector<GameObject*> hits = engine::RaycastAll(scene(), r.center());
        // Panels are compared, not objects, because the first hit at a button's centre may be its
        // own label or icon.
        if (hits.empty() || PanelOf(hits.front()) != PanelOf(o)) continue;
        live.emplace_back(o, r);
    }
    // Without this a page with no reachable button would pass the overlap check with nothing
    // compared.
    EXPECT_FALSE(live.empty());
    for (size_t i = 0; i < live.size(); ++i)
        for (size_t j = i + 1; j < live.size(); ++j) {
            const Rect& a = live[i].second;
            const Rect& b = live[j].second;
            // Width and height of the shared area; a negative value is the size of the gap. Both
            // must be positive for an overlap, so buttons side by side or touching pass.
            const float w = std::min(a.max().x, b.max().x) - std::max(a.min.x, b.min.x);
            const float h = std::min(a.max().y, b.max().y) - std::max(a.min.y, b.min.y);
            EXPECT_FALSE(w > 0 && h > 0) << live[i].first->name() << " overlaps " << live[j].first->name();
        }
}

// The page names serve as test names too, so they must remain plain identifiers.
INSTANTIATE_TEST_SUITE_P(Every, PageLayout,
                         testing::Values("MainMenu", "LevelList", "LevelSelectedPopup", "Field", "Pause", "Store", "Settings",
                                         "NoMoreMoves", "NoMoreTime", "YouWin", "LastYouWin", "YouLose", "Cut",
                                         "Finger", "Switch"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
