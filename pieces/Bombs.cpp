#include "pieces/Bombs.hpp"

#include "menus/Shop.hpp"
#include "pieces/SimpleChip.hpp"
#include "session/AudioAssistant.hpp"
#include "session/SessionAssistant.hpp"

void BombKind::OnCreate() {
    ChipKind::OnCreate();
    if (SessionAssistant::main) birth = SessionAssistant::main->eventCount;
    AudioAssistant::Shot(creationSound_);
    // Every bomb pays, whoever made it: a match, a booster, the level itself.
    if (Shop::Main) Shop::Main->AddCoin(coins_);
}

engine::Routine BombKind::DestroyChipFunction() { return PlayFlyOff(*this, FlyOff{}); }
