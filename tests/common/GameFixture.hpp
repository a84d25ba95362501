#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "platform/MemoryPreferences.hpp"
#include "session/SessionAssistant.hpp"
#include "tests/common/BoardFixture.hpp"
#include "tests/common/SceneFixture.hpp"

namespace testing_support {

struct GameServices {
    engine::MemoryPreferences preferences;
};

// The whole game's scene, played through its buttons and simulated mouse
// drags: levels are chosen on the map and started from their popup.
class GameTest : protected GameServices, public SceneTest {
protected:
    GameTest();

    // A level profile from level JSON; fails the test on a bad level.
    static LevelProfile Level(std::string_view json);
    // Builds the scene with these levels on the map (once per test).
    void BuildGame(std::vector<LevelProfile> levels);
    // Chooses level n on the map, starts it from the popup and waits until the board is in view and at rest.
    void StartLevel(int n);
    // A drag with the mouse from cell (x, y) one cell toward side; returns whether a swap started.
    bool DragSwap(int x, int y, Side side);
    // The first swap, in reading order, that makes a line; false when there is none.
    bool FindSwap(int& x, int& y, Side& side);
    // A tap on the shown button of that name; fails the test when there is none.
    bool Click(std::string_view name);
    // Runs until the board has been at rest for a tenth of a second.
    bool Settle(int frameLimit = 60 * 30);
    // Runs until the level has ended and its popup is in place; fails instead of hanging.
    bool RunUntilEnded(int frameLimit = 60 * 300);
    bool PanelsIdle() const;

    SessionAssistant& session() { return *SessionAssistant::main(); }
    FieldAssistant& board() { return *FieldAssistant::main(); }
    UIServer& ui() { return *UIServer::main(); }
    Shop& shop() { return *Shop::Main; }
    engine::HeadlessAudio& audio() { return backend().audio(); }
    Chip* ChipAt(int x, int y);
    const std::string& page() { return ui().currentPage; }
};

}  // namespace testing_support
