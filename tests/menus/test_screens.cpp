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
#include "tests/common/GameFixture.hpp"

namespace {

using engine::GameObject;
using engine::Rect;
using testing_support::Require;

const char* const kMovesLevel = R"({"width": 5, "height": 5, "moveCount": 22, "firstStarScore": 300})";
const char* const kTimeLevel = R"({"width": 5, "height": 5, "limitation": "Time", "duraction": 100, "target": "Jelly",
                                   "jelly": [".....", ".....", ".....", ".....", "11111"]})";

// The game's screens as the player meets them, on the reference screen (one
// canvas unit a pixel).
class Screens : public testing_support::GameTest {
protected:
    void Build(int levels = 6) {
        std::vector<LevelProfile> set(static_cast<size_t>(levels), Level(kMovesLevel));
        BuildGame(set);
    }
    bool Idle() {
        return RunUntil([&] { return PanelsIdle(); }, 600);
    }
    void Go(const std::string& p) {
        ui().ShowPage(p);
        Require(Idle(), "the page " + p + " never settled");
    }
    // Shows level 1's popup, or starts level 1, the player's way.
    void Open(const std::string& p) {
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
        Go(p);
    }
    std::string Text(const char* name) {
        GameObject* object = scene().Find(name);
        return object ? object->GetComponent<engine::Text>()->text : "<hidden>";
    }
    bool Shown(const char* name) { return scene().Find(name) != nullptr; }

    // Every shown object below "UI", depth first.
    std::vector<GameObject*> ShownObjects() {
        std::vector<GameObject*> out;
        auto walk = [&](auto& self, GameObject& o) -> void {
            if (!o.activeInHierarchy()) return;
            out.push_back(&o);
            for (GameObject* child : o.children()) self(self, *child);
        };
        walk(walk, *scene().Find("UI"));
        return out;
    }
    static bool UnderClip(const GameObject& o) {
        for (const GameObject* p = o.parent(); p; p = p->parent())
            if (const auto* r = p->GetComponent<engine::RectTransform>(); r && r->clipsChildren) return true;
        return false;
    }
    // The panel (a child of "UI") an object belongs to.
    static const GameObject* PanelOf(const GameObject* o) {
        while (o->parent() && o->parent()->name() != "UI") o = o->parent();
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
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ScreenButtons : public Screens, public testing::WithParamInterface<ClickCase> {};

TEST_P(ScreenButtons, LeadWhereTheySay) {
    Build();
    Open(GetParam().from);
    ASSERT_TRUE(Click(GetParam().button));
    RunSeconds(1);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), GetParam().to);
}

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

TEST_F(Screens, StoreBackFromTheMapReturnsToTheMap) {
    Build();
    Go("LevelList");
    ASSERT_TRUE(Click("MapStoreButton"));
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(Click("BackButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "LevelList");
}

TEST_F(Screens, StartBuildsTheBoardAndShowsTheLevelsCounts) {
    Build();
    Open("Field");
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
    BuildGame({Level(kTimeLevel)});
    Go("LevelList");
    LevelButton::all.at(1)->OnClick();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Text("Goal"),
              "You should to destroy all jellies in this level. You have only 01:40 of time for doing this.");
    ASSERT_TRUE(Click("StartButton"));
    RunSeconds(1.2);
    EXPECT_EQ(Text("TimeCount"), Timer::ToTimerFormat(session().timeLeft));
    EXPECT_LT(session().timeLeft, 100) << "the clock runs";
    EXPECT_FALSE(Shown("MovesCount"));
    EXPECT_EQ(Text("JellyCount"), "5");
    EXPECT_FALSE(Shown("SwitchBooster")) << "it gives back a move: moves levels only";
    EXPECT_TRUE(Shown("CutBooster"));
}

TEST_F(Screens, TheLevelPopupDescribesTheLevelChosen) {
    Build();
    preferences.SetInt("Best_Score_1", 420);
    Open("LevelSelectedPopup");
    EXPECT_EQ(Text("Title"), "Level 1");
    EXPECT_EQ(Text("Goal"), "You should to get 300 score points. You have only 22 moves for doing this.");
    EXPECT_EQ(Text("BestScore"), "420");
}

TEST_F(Screens, ABuyButtonBuysItsItem) {
    Build();
    Go("Store");
    ASSERT_TRUE(Click("BuyButton_2"));
    EXPECT_EQ(shop().GetItem(2), 6);
    EXPECT_EQ(shop().YoutCurrentCoin, 100);
    EXPECT_EQ(Text("ItemIS_2"), "6");
    EXPECT_EQ(Text("CointIS"), "100");
    ASSERT_TRUE(Click("BuyButton_3"));  // 120 coins: too dear now
    EXPECT_EQ(shop().GetItem(3), 1);
}

TEST_F(Screens, AnOfferWithNoneLeftLeadsToTheStoreAndBack) {
    Build();
    Go("Field");
    shop().NumberItem[1].CurrentNumber = 0;
    Go("NoMoreMoves");
    EXPECT_EQ(Text("Price"), "None left: 5 for 60 coins");
    ASSERT_TRUE(Click("OfferStoreButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "Store");
    ASSERT_TRUE(Click("BuyButton_1"));
    ASSERT_TRUE(Click("BackButton"));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "NoMoreMoves");
    EXPECT_EQ(Text("Price"), "Uses one of your items") << "bought: the offer can be taken now";
}

TEST_F(Screens, TheMusicSwitchShowsWhatItDid) {
    Build();
    auto icon = [&] { return scene().Find("MuteButton")->GetComponent<engine::ImageGraphic>()->picture; };
    EXPECT_EQ(icon(), "IconMusic");
    ASSERT_TRUE(Click("MuteButton"));
    EXPECT_TRUE(AudioAssistant::main->mute);
    EXPECT_EQ(icon(), "IconMusicOff");
    EXPECT_EQ(preferences.GetInt("Mute"), 1);
}

TEST_F(Screens, AButtonTakesARealTapAndLooksPressedWhileHeld) {
    Build();
    GameObject* play = scene().Find("PlayButton");
    ASSERT_NE(play, nullptr);
    const engine::Vector2 at = play->GetComponent<engine::RectTransform>()->screenRect().center();
    backend().MouseDown(at);
    RunFrame();
    const auto* face = play->GetComponent<engine::ImageGraphic>();
    EXPECT_LT(face->stateOffset.y, 0) << "the face sinks over its lip";
    EXPECT_LT(face->stateTint.r, 1) << "and darkens";
    backend().MouseUp(at);
    RunFrame();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(page(), "LevelList");
}

// The back key on the pages the menu tests do not reach: a booster's page
// keeps the play screen, so it pauses; over an end popup there is no screen
// it knows, so it does nothing.
TEST_F(Screens, TheBackKeyPausesABoosterAndLeavesAnEndPopup) {
    Build();
    for (const auto& [from, to] :
         std::vector<std::pair<const char*, const char*>>{{"Cut", "Pause"}, {"YouLose", "YouLose"}}) {
        SCOPED_TRACE(from);
        Open(from);
        backend().KeyDown(engine::Key::Escape);
        RunFrame();
        backend().KeyUp(engine::Key::Escape);
        RunFrame();
        ASSERT_TRUE(Idle());
        EXPECT_EQ(page(), to);
    }
}

// ---- Every page fits the screen ----

class PageLayout : public Screens, public testing::WithParamInterface<const char*> {};

TEST_P(PageLayout, FitsTheReferenceScreenAndNoTwoButtonsOverlap) {
    Build();
    Open(GetParam());
    ASSERT_EQ(page(), GetParam());
    std::vector<std::pair<GameObject*, Rect>> live;
    for (GameObject* o : ShownObjects()) {
        const auto* rt = o->GetComponent<engine::RectTransform>();
        const auto* g = o->GetComponent<engine::Graphic>();
        if (!rt || !g || !g->isActiveAndEnabled() || UnderClip(*o)) continue;
        const Rect r = rt->screenRect();
        // A popup's own picture is its dimmed backdrop, larger than the screen on purpose.
        const bool backdrop = o->parent() && o->parent()->name() == "UI";
        if (!backdrop) {
            EXPECT_GE(r.min.x, -0.5f) << o->name() << " sticks out on the left";
            EXPECT_GE(r.min.y, -0.5f) << o->name() << " sticks out at the bottom";
            EXPECT_LE(r.max().x, 1080.5f) << o->name() << " sticks out on the right";
            EXPECT_LE(r.max().y, 1920.5f) << o->name() << " sticks out at the top";
        }
        const auto* b = o->GetComponent<engine::Button>();
        if (!b || !b->isActiveAndEnabled()) continue;
        // A button behind another panel's picture (a popup's backdrop, a hint) is out of reach.
        const std::vector<GameObject*> hits = engine::RaycastAll(scene(), r.center());
        if (hits.empty() || PanelOf(hits.front()) != PanelOf(o)) continue;
        live.emplace_back(o, r);
    }
    EXPECT_FALSE(live.empty());
    for (size_t i = 0; i < live.size(); ++i)
        for (size_t j = i + 1; j < live.size(); ++j) {
            const Rect& a = live[i].second;
            const Rect& b = live[j].second;
            const float w = std::min(a.max().x, b.max().x) - std::max(a.min.x, b.min.x);
            const float h = std::min(a.max().y, b.max().y) - std::max(a.min.y, b.min.y);
            EXPECT_FALSE(w > 0 && h > 0) << live[i].first->name() << " overlaps " << live[j].first->name();
        }
}

INSTANTIATE_TEST_SUITE_P(Every, PageLayout,
                         testing::Values("MainMenu", "LevelList", "LevelSelectedPopup", "Field", "Pause", "Store",
                                         "NoMoreMoves", "NoMoreTime", "YouWin", "LastYouWin", "YouLose", "Cut",
                                         "Finger", "Switch"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
