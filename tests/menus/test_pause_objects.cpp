/*
 * Checks that game time runs only while at least one GamePauseObject is enabled. Enabling and
 * disabling these components moves a static count, and with a page server in the scene the count
 * sets the time scale: 1 above zero, 0 at zero. Panels can carry the component, so switching pages
 * pauses and resumes the game.
 */
#include <gtest/gtest.h>

#include "menus/UIServer.hpp"
#include "session/GamePauseObject.hpp"
#include "tests/menus/MenuFixture.hpp"

namespace {

class PauseObjects : public menus_test::MenuTest {
protected:
    // The new object is active, so outside BeginCreation and EndCreation its component is counted
    // before this returns.
    engine::GameObject& Keeper(const char* name) {
        engine::GameObject& object = scene().CreateObject(name);
        object.AddComponent<GamePauseObject>();
        return object;
    }
    float speed() { return scene().time().timeScale(); }
};

TEST_F(PauseObjects, GameRunsWhileAnyIsEnabled) {
    // A server without pages is enough; with none in the scene the time scale would stay at 1.
    Server({});
    engine::GameObject& a = Keeper("A");
    engine::GameObject& b = Keeper("B");
    EXPECT_EQ(GamePauseObject::activeObjectsCount, 2);
    a.SetActive(false);
    EXPECT_EQ(speed(), 1);
    b.GetComponent<GamePauseObject>()->SetEnabled(false);
    EXPECT_EQ(GamePauseObject::activeObjectsCount, 0);
    EXPECT_EQ(speed(), 0);
    a.SetActive(true);
    EXPECT_EQ(speed(), 1);
    scene().Destroy(&a);
    RunFrame();
    EXPECT_EQ(GamePauseObject::activeObjectsCount, 0) << "destroying an enabled one disables it";
    EXPECT_EQ(speed(), 0);
}

// The count is still kept; only the time scale is left untouched.
TEST_F(PauseObjects, WithoutAPageServerTheSpeedIsLeftAlone) {
    engine::GameObject& a = Keeper("A");
    a.SetActive(false);
    EXPECT_EQ(GamePauseObject::activeObjectsCount, 0);
    EXPECT_EQ(speed(), 1);
}

TEST_F(PauseObjects, PausedGameStopsGameTimeButNotPanelClips) {
    UIServer& server = Server({{"Play", {"Screen"}}, {"Pause", {"Menu"}}}, "Play");
    CPanel& screen = Panel("Screen", 0, 0, nullptr, false);
    screen.gameObject().AddComponent<GamePauseObject>();
    Panel("Menu", 0.25f, 0, nullptr, false);
    RunFrame();
    EXPECT_EQ(speed(), 1);
    // Hides Screen and its pause component with it, so the count falls to 0 within the call.
    server.ShowPage("Pause");
    EXPECT_EQ(speed(), 0);
    const double before = scene().time().timePrecise();
    RunFrames(15);
    EXPECT_EQ(scene().time().timePrecise(), before);
    EXPECT_EQ(CPanel::uiAnimation, 0) << "the pause menu's clip ran on real time";
    server.ShowPage("Play");
    EXPECT_EQ(speed(), 1);
}

// Hiding an object between BeginCreation and EndCreation runs its components'
// disable hook before their creation hooks; the count must not go below 0.
TEST_F(PauseObjects, HiddenBeforeItsCreationHooksRanIsNeverCounted) {
    Server({});
    scene().BeginCreation();
    engine::GameObject& a = Keeper("A");
    a.SetActive(false);
    scene().EndCreation();
    EXPECT_EQ(GamePauseObject::activeObjectsCount, 0);
    a.SetActive(true);
    EXPECT_EQ(GamePauseObject::activeObjectsCount, 1);
    EXPECT_EQ(speed(), 1);
}

}  // namespace
