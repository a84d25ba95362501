#pragma once
#include <string>
#include <string_view>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "session/AudioAssistant.hpp"
#include "session/SessionAssistant.hpp"
#include "tests/common/SceneFixture.hpp"

namespace testing_support {

// A scene with the board's managers and catalogue; boards are built from level
// JSON written in the test (layers as rows, top row first).
class BoardTest : public SceneTest {
protected:
    BoardTest();
    ~BoardTest() override;

    // Builds the board and waits until its first pieces have settled.
    void Build(std::string_view levelJson);
    // Builds without running any frame.
    void BuildOnly(std::string_view levelJson);
    bool RunUntilRest(int frameLimit = 60 * 20);

    SessionAssistant& session() { return *SessionAssistant::main; }
    FieldAssistant& board() { return *FieldAssistant::main; }
    AudioAssistant& audio() { return *AudioAssistant::main; }
    Slot* SlotAt(int x, int y) { return board().GetSlot(x, y); }
    Chip* ChipAt(int x, int y);
    // Empties a cell at once, as if its piece had been cleared.
    void RemoveChip(int x, int y);
    // Colour ids of the board, top row first, '.' empty, 'S' stone, 'U' sugar, ' ' no cell.
    std::string Picture();

    LevelProfile profile;
};

}  // namespace testing_support
