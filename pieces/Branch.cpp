#include "pieces/Branch.hpp"

#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotGravity.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"

void Branch::OnStart() {
    // Rotation over [0, 360): a full turn would look the same as none.
    float angle = engine::Random::Range(0.0f, 360.0f);
    if (angle >= 360.0f) angle = 0;
    transform().SetRotation(angle);
}

void Branch::Initialize() {
    gravity = slot->slotGravity;
    slot->gravity = false;
    if (SlotGravity* g = gravity.get()) g->SetEnabled(false);
    eventCountBorn = SessionState::main()->eventCount;
}

void Branch::BlockCrush() {
    const int event = SessionState::main()->eventCount;
    if (eventCountBorn == event || destroying) return;
    // One hit breaks it; it stays on its cell until the frame ends, and hits of
    // later events in that frame must not break it again.
    destroying = true;
    eventCountBorn = event;
    Effect("BranchCrush");
    FreeCell();
}

void Branch::OnDestroy() {
    if (SlotGravity* g = gravity.get()) g->SetEnabled(true);
}
