/*
 * Keeps a per-thread registry of weeds, from Initialize until OnDestroy, and uses it to spread
 * them. Grow scans the registry for free neighbouring cells, picks one at random and builds a weed
 * there. BlockCrush takes a weed off its cell and notes the swap in lastSwapWithCrush.
 */
#include "pieces/Weed.hpp"

#include <algorithm>

#include "board/Chip.hpp"
#include "board/ContentAssistant.hpp"
#include "board/SessionState.hpp"
#include "board/Slot.hpp"
#include "board/SlotGravity.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"

thread_local std::vector<Weed*> Weed::all;
thread_local int Weed::lastSwapWithCrush = 0;

namespace {
// The comma expression runs the registration as a side effect of initialising this constant, so it
// needs no explicit call.
const bool kRegistered = (engine::Scene::AddStaticReset([] {
                              Weed::all.clear();
                              Weed::lastSwapWithCrush = 0;
                          }),
                          true);
}

void Weed::OnStart() {
    float angle = engine::Random::Range(0.0f, 360.0f);
    // Folds an upper bound of 360 back to 0, so the angle stays in [0, 360).
    if (angle >= 360.0f) angle = 0;
    transform().SetRotation(angle);
}

void Weed::Initialize() {
    slot->gravity = false;
    eventCountBorn = SessionState::main()->eventCount;
    all.push_back(this);
}

void Weed::OnDestroy() { std::erase(all, this); }

void Weed::BlockCrush() {
    SessionState& session = *SessionState::main();
    // A weed survives hits within the event it was born in, and destroying stops a second hit from
    // repeating the effect and FreeCell.
    if (eventCountBorn == session.eventCount || destroying) return;
    lastSwapWithCrush = session.swapEvent();
    destroying = true;
    eventCountBorn = session.eventCount;
    Effect("WeedCrush");
    FreeCell();
}

void Weed::Grow() {
    std::vector<Slot*> candidates;
    for (Weed* weed : all) {
        Slot* cell = weed->slot.get();
        if (!cell) continue;
        for (Side side : Utils::straightSides) {
            Slot* near = (*cell)[side];
            if (!near || near->GetBlock()) continue;
            const Chip* chip = near->GetChip();
            if (chip && chip->chipType == "SugarChip") continue;
            // A cell bordering two weeds is entered twice, which makes it likelier to be picked.
            candidates.push_back(near);
        }
    }
    if (candidates.empty()) return;
    Slot* target = candidates[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(candidates.size())))];
    if (Chip* chip = target->GetChip()) chip->HideChip();
    engine::GameObject& object = ContentAssistant::main()->GetItem("Weed", target->transform().position());
    object.SetName("New_Weed");
    object.SetParent(&target->gameObject());
    Weed& weed = *object.GetComponent<Weed>();
    target->SetBlock(&weed);
    // The slot must be set before Initialize, which switches off that slot's gravity.
    weed.slot = target;
    weed.Initialize();
    weed.WriteCode(4);
    // The new weed cuts its column: the cells below it are fed only by sliding now.
    SlotGravity::Reshading();
    ContentAssistant::main()->GetItem("WeedCrush", object.transform().position());
}
