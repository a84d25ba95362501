/*
 * Builds boards from level JSON in a scene with the board's managers, and lets a test step, empty,
 * compare and print them. A level goes from text through ParseLevel into the fixture's own
 * profile, which becomes the main one before the field is created from it. The layer functions at
 * the end write the rows of such JSON. Text rows run from the top down while board y runs from the
 * bottom up, so they flip the row.
 */
#include "tests/common/BoardFixture.hpp"

#include <stdexcept>

#include "board/LevelFile.hpp"
#include "board/SlotForChip.hpp"
#include "content/BoardScene.hpp"
#include "platform/GameObject.hpp"
#include "platform/Services.hpp"

namespace testing_support {

BoardTest::BoardTest() {
    AddServices(preferences);
    BuildBoardScene(scene());
    AudioAssistant::main()->output = &backend().audio();
}

BoardTest::~BoardTest() {
    // The main pointer would outlive the profile it points at. A different profile set by a test
    // is left in place.
    if (LevelProfile::main() == &profile) LevelProfile::SetMain(nullptr);
}

void BoardTest::BuildOnly(std::string_view levelJson) {
    LevelLoadResult loaded = ParseLevel(levelJson, "test level");
    Require(loaded.profile.has_value(), "test level does not load: " + loaded.error);
    BuildProfile(*loaded.profile);
}

void BoardTest::BuildProfile(const LevelProfile& level) {
    // Copied because main keeps an address: the level passed by BuildOnly dies when that call
    // returns, while this member lives as long as the fixture.
    profile = level;
    LevelProfile::SetMain(&profile);
    board().CreateField();
}

void BoardTest::Build(std::string_view levelJson) {
    BuildOnly(levelJson);
    Require(RunUntilRest(), "the new board never came to rest");
}

bool BoardTest::RunUntilRest(int frameLimit) {
    // RunUntil tests its condition before it runs a frame, so without this one a board that has
    // not begun to move could pass as settled.
    RunFrame();
    return RunUntil([&] { return session().CanIWait(); }, frameLimit);
}

Chip* BoardTest::ChipAt(int x, int y) {
    Slot* s = SlotAt(x, y);
    return s ? s->GetChip() : nullptr;
}

void BoardTest::RemoveChip(int x, int y) {
    Chip* c = ChipAt(x, y);
    if (!c) return;
    c->ParentRemove();
    c->BeginDestroy();
    scene().Destroy(&c->gameObject());
}

std::map<BoardTest::Cell, engine::Ref<Chip>> BoardTest::Snapshot() {
    std::map<Cell, engine::Ref<Chip>> out;
    for (int x = 0; x < board().width(); ++x)
        for (int y = 0; y < board().height(); ++y)
            if (Chip* c = ChipAt(x, y)) out[{x, y}] = c;
    return out;
}

// Follows the pieces, not the cells: a piece recorded at (2, 3) that falls to (2, 2) is not gone,
// but once destroyed it is reported under (2, 3).
std::set<BoardTest::Cell> BoardTest::Gone(const std::map<Cell, engine::Ref<Chip>>& before) {
    std::set<Cell> out;
    for (const auto& [cell, ref] : before)
        if (!ref || ref->destroing()) out.insert(cell);
    return out;
}

std::string BoardTest::Picture() {
    std::string out;
    for (int y = board().height() - 1; y >= 0; --y) {
        for (int x = 0; x < board().width(); ++x) {
            if (!SlotAt(x, y)) {
                out += ' ';
                continue;
            }
            const Chip* c = ChipAt(x, y);
            if (!c) out += '.';
            else if (c->id == -1) out += 'S';
            else if (c->id < 0) out += 'U';
            else out += static_cast<char>('0' + c->id);
        }
        out += '\n';
    }
    return out;
}

}  // namespace testing_support

namespace testing_support {
namespace {
// Rows "ab" and "cd" become ["ab", "cd"]. Nothing is escaped, so a code must not be a quote or a
// backslash.
std::string Rows(std::vector<std::string> rows) {
    std::string out = "[";
    for (size_t i = 0; i < rows.size(); ++i) out += (i ? ", \"" : "\"") + rows[i] + "\"";
    return out + "]";
}
}  // namespace

std::string Layer(int width, int height, char fill, std::initializer_list<Mark> marks) {
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), fill));
    for (const Mark& m : marks) rows[static_cast<size_t>(height - 1 - m.y)][static_cast<size_t>(m.x)] = m.code;
    return Rows(rows);
}

std::string WallHLayer(int width, int height, std::initializer_list<Mark> walls) {
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
    // The wall goes on the row of the upper of its two cells: with height 5, a mark at y = 0 lands
    // in text row 3, which is board row 1. So y may be at most height - 2.
    for (const Mark& m : walls) rows[static_cast<size_t>(height - 2 - m.y)][static_cast<size_t>(m.x)] = '_';
    return Rows(rows);
}

std::string PatternChips(int width, int height, std::initializer_list<Mark> marks) {
    std::vector<std::string> rows(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '?'));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[static_cast<size_t>(height - 1 - y)][static_cast<size_t>(x)] = static_cast<char>('3' + (x + 2 * y) % 4);
    for (const Mark& m : marks) rows[static_cast<size_t>(height - 1 - m.y)][static_cast<size_t>(m.x)] = m.code;
    return Rows(rows);
}

}  // namespace testing_support
