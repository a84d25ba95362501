/*
 * Plays the complete game as a user would, from the map through the level popup to drags on the
 * board. BuildGame must come first, then StartLevel; both wait for the menus, and StartLevel also
 * for the board, so the next step meets a still screen. The menus' rest is read from PanelsIdle
 * and the board's from the session's CanIWait.
 */
#include "tests/common/GameFixture.hpp"

#include <stdexcept>

#include "board/LevelFile.hpp"
#include "content/GameScene.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/PageButton.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Button.hpp"
#include "session/ControlAssistant.hpp"
#include "sim/SwapFinder.hpp"

namespace testing_support {

GameTest::GameTest() { AddServices(preferences); }

LevelProfile GameTest::Level(std::string_view json) {
    LevelLoadResult loaded = ParseLevel(json, "test level");
    Require(loaded.profile.has_value(), "test level does not load: " + loaded.error);
    return *loaded.profile;
}

void GameTest::BuildGame(std::vector<LevelProfile> levels) {
    BuildGameScene(scene(), levels);
    RunFrame();
    Require(RunUntil([&] { return PanelsIdle(); }, 600), "the menus never settled");
}

// A UIServer that is not there yet counts as busy, so a wait goes on until it exists.
bool GameTest::PanelsIdle() const { return CPanel::uiAnimation <= 0 && UIServer::main() && !UIServer::main()->busy(); }

void GameTest::StartLevel(int n) {
    auto it = LevelButton::all.find(n);
    // Require throws, so the iterator is not used when the map has no such button.
    Require(it != LevelButton::all.end(), "no level button " + std::to_string(n));
    it->second->OnClick();
    Require(RunUntil([&] { return PanelsIdle(); }, 600), "the level popup never settled");
    Require(Click("StartButton"), "the start button took no tap");
    // The camera glides in for about 0.8 s.
    RunSeconds(1);
    Require(Settle(), "the new board never settled");
}

Chip* GameTest::ChipAt(int x, int y) {
    Slot* s = board().GetSlot(x, y);
    return s ? s->GetChip() : nullptr;
}

// Call it with the board at rest: the result is read from the animate counter, and an animation
// already running would look like a started swap.
bool GameTest::DragSwap(int x, int y, Side side) {
    const engine::Camera* camera = ControlAssistant::main()->controlCamera.get();
    const engine::Vector2 from = camera->WorldToScreenPoint(board().SlotPosition(x, y));
    const engine::Vector2 to = camera->WorldToScreenPoint(
        board().SlotPosition(x + Utils::SideOffsetX(side), y + Utils::SideOffsetY(side)));
    backend().MouseDown(from);
    RunFrame();
    backend().MouseMove(to);
    RunFrame();
    // Read while the button is still down, since the swap starts from the drag and not from the
    // release.
    const bool started = session().animate() > 0;
    backend().MouseUp(to);
    RunFrame();
    return started;
}

bool GameTest::FindSwap(int& x, int& y, Side& side) {
    // When no swap exists, x, y and side keep their old values.
    const std::optional<SwapChoice> choice = FindLineSwap(board());
    if (!choice) return false;
    x = choice->x, y = choice->y, side = choice->side;
    return true;
}

// A missing object or one without a button fails the test here, but a button that refuses the tap
// only gives false, which the caller must check. The frame runs in both of the latter's outcomes.
bool GameTest::Click(std::string_view name) {
    engine::GameObject* object = scene().Find(name);
    if (!object) {
        ADD_FAILURE() << "no shown object named '" << name << "'";
        return false;
    }
    bool taken = false;
    if (engine::Button* button = object->GetComponent<engine::Button>()) {
        taken = button->Click();
    } else if (PageButton* page = object->GetComponent<PageButton>()) {
        taken = page->OnClick();
    } else {
        ADD_FAILURE() << "'" << name << "' has no button";
        return false;
    }
    RunFrame();
    return taken;
}

bool GameTest::Settle(int frameLimit) {
    int quiet = 0;
    // The count lives outside the lambda and carries over between frames. Seven quiet checks in a
    // row are needed, and a busy one sets it back to zero, because a single quiet frame can fall
    // between two moves.
    return RunUntil([&] { return (quiet = session().CanIWait() ? quiet + 1 : 0) > 6; }, frameLimit);
}

bool GameTest::RunUntilEnded(int frameLimit) {
    return RunUntil(
        [&] {
            // The end of play is not enough: the popup must also have stopped moving before a test
            // can use it.
            if (session().isPlaying() || !PanelsIdle()) return false;
            const std::string& p = page();
            return p == "YouWin" || p == "LastYouWin" || p == "YouLose";
        },
        frameLimit);
}

}  // namespace testing_support
