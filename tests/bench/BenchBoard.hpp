#pragma once
#include <vector>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "content/BoardScene.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "session/SessionAssistant.hpp"

namespace bench {

// A full 12 x 12 board with a generator on top of every column, built and
// settled the way a level starts.
class FullBoard {
public:
    FullBoard() {
        engine::Random::Seed(20261223);
        BuildBoardScene(scene);
        profile.width = LevelProfile::maxSize;
        profile.height = LevelProfile::maxSize;
        LevelProfile::SetMain(&profile);
        FieldAssistant::main()->CreateField();
        for (int x = 0; x < profile.width; ++x)
            for (int y = 0; y < profile.height; ++y) holders.push_back(FieldAssistant::main()->GetSlot(x, y)->slotForChip.get());
    }
    ~FullBoard() {
        if (LevelProfile::main() == &profile) LevelProfile::SetMain(nullptr);
    }
    FullBoard(const FullBoard&) = delete;
    FullBoard& operator=(const FullBoard&) = delete;

    // Frames until the counters are all zero after at least one frame; -1 if never.
    int RunToRest(int frameLimit = 60 * 60) {
        for (int frame = 1; frame <= frameLimit; ++frame) {
            scene.RunFrame(backend);
            if (SessionAssistant::main()->CanIWait()) return frame;
        }
        return -1;
    }

    // Settled for good: at rest for half a second in a row.
    bool Settle() {
        for (int quiet = 0, frame = 0; frame < 60 * 60; ++frame) {
            quiet = SessionAssistant::main()->CanIWait() ? quiet + 1 : 0;
            if (quiet > 30) return Full();
            scene.RunFrame(backend);
        }
        return false;
    }

    bool Full() const {
        for (const SlotForChip* h : holders)
            if (!h->GetChip()) return false;
        return true;
    }

    // Takes every piece off the board at once, as if all had been cleared.
    void Empty() {
        for (SlotForChip* h : holders) {
            if (Chip* c = h->GetChip()) {
                c->ParentRemove();
                c->BeginDestroy();
                scene.Destroy(&c->gameObject());
            }
        }
    }

    engine::Scene scene;
    engine::HeadlessBackend backend;
    LevelProfile profile;
    std::vector<SlotForChip*> holders;
};

}  // namespace bench
