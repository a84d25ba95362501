/*
 * Builds the game's menus as one scene and checks them from outside: which panels a page shows,
 * how fast time runs, what the shop labels and the saved record say, and where the back key leads.
 * Pages change through clips, so the helpers usually wait until the server is no longer busy
 * before anything is read. Preferences a test wants loaded must be set before Build, because the
 * shop reads its record while it is being built.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/MenuContent.hpp"
#include "menus/CPanel.hpp"
#include "menus/PageButton.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "platform/Renderers.hpp"
#include "platform/ui/Graphic.hpp"
#include "session/GamePauseObject.hpp"
#include "tests/menus/MenuFixture.hpp"

namespace {

// The game's own screens, built as the scene builds them.
class MenuContent : public menus_test::MenuTest {
protected:
    // Quitting is replaced by a counter, so a test can see that it was asked for. This comes after
    // BuildMenus, when Shop::Main can be used, and before the first frame.
    void Build() {
        BuildMenus(scene());
        Shop::Main->quitApplication = [this] { ++quits; };
        RunFrame();
        Settle();
    }
    UIServer& server() { return *UIServer::main(); }
    Shop& shop() { return *Shop::Main; }
    // A transition that never ends fails here, but the ASSERT returns only from this helper and
    // the calling test goes on.
    void Settle() { ASSERT_TRUE(RunUntil([&] { return !server().busy(); }, 600)); }
    void Go(const std::string& page) {
        server().ShowPage(page);
        Settle();
    }
    // A full press and release with a frame for each, so that a later press counts as a new one.
    void Back() {
        backend().KeyDown(engine::Key::Escape);
        RunFrame();
        backend().KeyUp(engine::Key::Escape);
        RunFrame();
    }
    // The text of a label that is shown, or "<hidden>".
    std::string Text(const char* label) {
        engine::GameObject* object = scene().Find(label);
        return object ? object->GetComponent<engine::Text>()->text : "<hidden>";
    }
    // A button that is not on the screen fails the test and gives false, instead of a null
    // dereference. Otherwise the result is the button's own answer to the tap. It does not wait
    // for the page change to finish.
    bool Click(const char* button) {
        engine::GameObject* object = scene().Find(button);
        if (!object) ADD_FAILURE() << button << " is not shown";
        return object && object->GetComponent<PageButton>()->OnClick();
    }
    // Hides the fixture's function of the same name, which walks the object made by Server().
    // These tests never call that, so the "UI" object is looked up in the scene instead. Names
    // come in child order, which the expected strings must follow.
    std::string Shown() {
        std::string out;
        for (engine::GameObject* panel : scene().Find("UI")->children())
            if (panel->activeSelf()) out += (out.empty() ? "" : " ") + panel->name();
        return out;
    }
    int quits = 0;
};

TEST_F(MenuContent, StartsOnTheMainMenuAtFullSpeed) {
    Build();
    EXPECT_EQ(server().currentPage, "MainMenu");
    EXPECT_EQ(Shown(), "StartScreen");
    // Time runs at first start, though the table below expects 0 for the same page when it is
    // reached from the play screen.
    EXPECT_EQ(scene().time().timeScale(), 1);
    EXPECT_EQ(shop().YoutCurrentCoin, 200);
    EXPECT_EQ(shop().NumberItem.size(), 7u);
}

// One page with the active panels it should leave, joined by spaces in child order, and the time
// scale that goes with them.
struct PageCase {
    const char* page;
    const char* shown;
    float speed;  // the play screen's pause object keeps the game running
};
// GoogleTest finds this by its argument type and prints the page name in place of raw bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.page; }

class ContentPages : public MenuContent, public testing::WithParamInterface<PageCase> {};

TEST_P(ContentPages, ShowTheirPanels) {
    Build();
    // Every case starts from the running play screen, so a speed of 0 must come from the page
    // under test.
    Go("Field");
    Go(GetParam().page);
    EXPECT_EQ(server().currentPage, GetParam().page);
    EXPECT_EQ(Shown(), GetParam().shown);
    EXPECT_EQ(scene().time().timeScale(), GetParam().speed);
}

// The speed follows the play screen: pages that keep it under a popup stay at 1, those that
// replace it drop to 0. The page also becomes the test's name, so it must be unique and made of
// letters or digits.
INSTANTIATE_TEST_SUITE_P(
    CodeShowsThese, ContentPages,
    testing::Values(PageCase{"MainMenu", "StartScreen", 0}, PageCase{"LevelList", "LevelMap", 0},
                    PageCase{"LevelSelectedPopup", "LevelMap LevelPopup", 0}, PageCase{"Field", "PlayScreen", 1},
                    PageCase{"Pause", "PauseMenu", 0}, PageCase{"Store", "ShopScreen", 0},
                    PageCase{"NoMoreMoves", "PlayScreen NoMoreMovesPopup", 1},
                    PageCase{"NoMoreTime", "PlayScreen NoMoreTimePopup", 1}, PageCase{"YouWin", "WinPopup", 0},
                    PageCase{"LastYouWin", "LastWinPopup", 0}, PageCase{"YouLose", "LosePopup", 0},
                    PageCase{"Cut", "PlayScreen CutPage", 1}, PageCase{"Finger", "PlayScreen FingerPage", 1},
                    PageCase{"Switch", "PlayScreen SwitchPage", 1}),
    [](const auto& info) { return std::string(info.param.page); });

TEST_F(MenuContent, WinPageReplacesAnOfferStillOpening) {
    Build();
    Go("Field");
    server().ShowPage("NoMoreMoves");
    // Two frames leave the offer partly open. The win page must then close both it and the play
    // screen beneath it.
    RunFrames(2);
    server().ShowPage("YouWin");  // the last move met the goal after all
    Settle();
    EXPECT_EQ(server().currentPage, "YouWin");
    EXPECT_EQ(Shown(), "WinPopup");
}

TEST_F(MenuContent, SavedRecordIsReadAsTheShopIsBuilt) {
    // The first number is the coins, then come the seven item counts from index 0. So 75 is the
    // balance, item 1 has 2 and item 6 has 4.
    preferences.SetString(std::string(kShopSaveKey), "75,0,2,0,0,0,0,4");
    Build();
    EXPECT_EQ(shop().YoutCurrentCoin, 75);
    EXPECT_EQ(shop().GetItem(6), 4);
    Go("Store");
    EXPECT_EQ(Text("CointIS"), "75");
    EXPECT_EQ(Text("ItemIS_1"), "2");
}

TEST_F(MenuContent, WinPopupCommitsTheLevelsCoins) {
    Build();
    shop().StartGame();
    Go("Field");
    // The 12 coins join the starting 200, and the play screen's label shows 212 before anything is
    // checked as saved. The win page then writes the record, with the seven items still at their
    // starting count of 1.
    shop().AddCoin(12);
    RunSeconds(0.3);
    EXPECT_EQ(Text("CoinIG"), "212");
    Go("YouWin");
    EXPECT_EQ(shop().YoutCurrentCoin, 212);
    EXPECT_EQ(preferences.GetString(std::string(kShopSaveKey)), "212,1,1,1,1,1,1,1");
}

TEST_F(MenuContent, PageButtonsAreTapsAndTheShopsBackButtonReturns) {
    Build();
    ASSERT_TRUE(Click("PlayButton"));
    // The current page changes as soon as the tap is taken, before the clips end. That is why it
    // can be read without settling.
    EXPECT_EQ(server().currentPage, "LevelList");
    EXPECT_FALSE(server().ShowPageOnTap("MainMenu")) << "the map is still sliding in";
    // A tap is refused during a transition, while the direct ShowPage behind Go is still accepted,
    // as the next line shows.
    Go("Field");
    ASSERT_TRUE(Click("PauseButton"));
    Settle();
    EXPECT_EQ(scene().time().timeScale(), 0);
    ASSERT_TRUE(Click("ResumeButton"));
    Settle();
    EXPECT_EQ(scene().time().timeScale(), 1);
    // The shop is opened from Field, so its back button has to lead there and not to a fixed page.
    Go("Store");
    ASSERT_TRUE(Click("BackButton"));
    EXPECT_EQ(server().currentPage, "Field");
}

// ---- The back key ----

struct BackCase {
    const char* name;
    std::vector<const char*> pages;  // shown in turn before the key
    const char* expected;            // the page after it; empty: the app quits
};
void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

class BackKey : public MenuContent, public testing::WithParamInterface<BackCase> {};

// Walks to a screen through settled pages, presses the key once and compares. Outside the quitting
// case the counter must stay at 0, so a key that changes the page and also quits would fail.
TEST_P(BackKey, ActsOnTheScreenShown) {
    Build();
    for (const char* page : GetParam().pages) Go(page);
    Back();
    Settle();
    if (*GetParam().expected == '\0') {
        EXPECT_EQ(quits, 1);
    } else {
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(server().currentPage, GetParam().expected);
    }
}

// The shop and settings cases go through other pages first, because their answer depends on where
// they were opened. Pause appears twice: as the page settings return to, and as one the key does
// not leave.
INSTANTIATE_TEST_SUITE_P(
    Screens, BackKey,
    testing::Values(BackCase{"StartScreenQuits", {}, ""},
                    BackCase{"LevelPopupToMap", {"LevelList", "LevelSelectedPopup"}, "LevelList"},
                    BackCase{"MapToMainMenu", {"LevelList"}, "MainMenu"},
                    BackCase{"PlayToPause", {"Field"}, "Pause"},
                    BackCase{"ShopToWhereItWasOpened", {"Field", "Store"}, "Field"},
                    BackCase{"SettingsToWhereItWasOpened", {"Field", "Pause", "Settings"}, "Pause"},
                    BackCase{"PauseMenuStays", {"Field", "Pause"}, "Pause"}),
    [](const auto& info) { return std::string(info.param.name); });

// The start screen, still active, would answer the key by quitting, and the map would answer by
// going back to the main menu. Neither may happen, even after the clips end, so the press is
// dropped and not kept for later.
TEST_F(MenuContent, BackKeyDuringATransitionIsDropped) {
    Build();
    server().ShowPage("LevelList");  // the start screen is still active while it slides out
    backend().KeyDown(engine::Key::Escape);
    RunFrame();
    backend().KeyUp(engine::Key::Escape);
    RunFrame();
    Settle();
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(server().currentPage, "LevelList");
}

}  // namespace
