#include "pieces/Block.hpp"

#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"

void Block::Initialize() {
    slot->gravity = false;
    sr = GetComponent<engine::SpriteRenderer>();
    eventCountBorn = SessionState::main()->eventCount;
    ShowLevel();
}

void Block::ShowLevel() {
    engine::SpriteRenderer* renderer = sr.get();
    if (renderer && level >= 1 && static_cast<size_t>(level) <= sprites.size())
        renderer->sprite = sprites[static_cast<size_t>(level - 1)];
}

void Block::BlockCrush() {
    // At most one hit per board event. Blocks are born in event 0, before the board's
    // own event 1; hits in play come in later events (swaps, matches, boosters count first).
    const int event = SessionState::main()->eventCount;
    if (eventCountBorn == event) return;
    // Broken already and waiting for the end of the frame: a later event's hit finds nothing.
    if (level <= 0) return;
    eventCountBorn = event;
    Effect("BlockCrush");
    --level;
    WriteCode(level);
    if (level == 0) {
        FreeCell();
        return;
    }
    if (auto* animation = GetComponent<engine::Animation>()) animation->Play("BlockCrush");
    ShowLevel();
}
