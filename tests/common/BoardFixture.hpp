#pragma once
#include <string>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>
#include <string_view>
#include <vector>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "platform/MemoryPreferences.hpp"
#include "session/AudioAssistant.hpp"
#include "session/SessionAssistant.hpp"
#include "tests/common/SceneFixture.hpp"

namespace testing_support {

// A scene with the board's managers and catalogue; boards are built from level
// JSON written in the test (layers as rows, top row first).
// Services the scene's components use; a base listed before the scene's, so
// they outlive the scene's teardown.
struct BoardServices {
    engine::MemoryPreferences preferences;
};

class BoardTest : protected BoardServices, public SceneTest {
protected:
    BoardTest();
    ~BoardTest() override;

    // Builds the board and waits until its first pieces have settled. A level
    // that does not load, or a board that never settles, fails and ends the test
    // (by an exception, which gtest reports), so no test runs on without a board.
    void Build(std::string_view levelJson);
    // Builds without running any frame.
    void BuildOnly(std::string_view levelJson);
    // Builds a profile as given, past the level loader's checks.
    void BuildProfile(const LevelProfile& level);
    bool RunUntilRest(int frameLimit = 60 * 20);

    SessionAssistant& session() { return *SessionAssistant::main(); }
    FieldAssistant& board() { return *FieldAssistant::main(); }
    // What the board played, recorded by the headless backend.
    engine::HeadlessAudio& audio() { return backend().audio(); }
    Slot* SlotAt(int x, int y) { return board().GetSlot(x, y); }
    Chip* ChipAt(int x, int y);
    // Empties a cell at once, as if its piece had been cleared.
    void RemoveChip(int x, int y);
    using Cell = std::pair<int, int>;
    // Every piece on the board now, by its cell, held weakly.
    std::map<Cell, engine::Ref<Chip>> Snapshot();
    // The cells of a snapshot whose piece is gone, or still flying off.
    static std::set<Cell> Gone(const std::map<Cell, engine::Ref<Chip>>& before);
    // Colour ids of the board, top row first, '.' empty, 'S' stone, 'U' sugar, ' ' no cell.
    std::string Picture();

    LevelProfile profile;
};

}  // namespace testing_support

namespace testing_support {

// A layer of a level file as a JSON array of rows, top row first: every cell
// `fill`, then each mark (x, y in board coordinates, y from the bottom) written over it.
struct Mark {
    int x, y;
    char code;
};
std::string Layer(int width, int height, char fill, std::initializer_list<Mark> marks = {});
// The horizontal-wall layer: a mark (x, y) is a wall between board cells (x, y) and (x, y + 1).
std::string WallHLayer(int width, int height, std::initializer_list<Mark> walls);
// Fixed colours that never line up three: colour index ((x + 2y) mod 4) + 3, as level codes 3..6,
// with marks (usually '1' or '2') over them.
std::string PatternChips(int width, int height, std::initializer_list<Mark> marks = {});

}  // namespace testing_support
