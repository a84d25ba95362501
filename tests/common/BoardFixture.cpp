#include "tests/common/BoardFixture.hpp"

#include "board/LevelFile.hpp"
#include "board/SlotForChip.hpp"
#include "content/BoardScene.hpp"
#include "platform/GameObject.hpp"

namespace testing_support {

BoardTest::BoardTest() { BuildBoardScene(scene()); }

BoardTest::~BoardTest() {
    if (LevelProfile::main == &profile) LevelProfile::main = nullptr;
}

void BoardTest::BuildOnly(std::string_view levelJson) {
    LevelLoadResult loaded = ParseLevel(levelJson, "test level");
    ASSERT_TRUE(loaded.profile) << loaded.error;
    profile = *loaded.profile;
    LevelProfile::main = &profile;
    board().CreateField();
}

void BoardTest::Build(std::string_view levelJson) {
    BuildOnly(levelJson);
    ASSERT_TRUE(RunUntilRest());
}

bool BoardTest::RunUntilRest(int frameLimit) {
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
    c->destroing = true;
    scene().Destroy(&c->gameObject());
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
