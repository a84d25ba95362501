#include "session/GamePauseObject.hpp"

#include "platform/Scene.hpp"
#include "session/PlayMenus.hpp"

thread_local int GamePauseObject::activeObjectsCount = 0;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { GamePauseObject::activeObjectsCount = 0; }), true);
}  // namespace

void GamePauseObject::OnEnable() {
    if (counted_) return;
    counted_ = true;
    ++activeObjectsCount;
    PauseUpdate();
}

// Also runs as the object is destroyed, so a destroyed keeper leaves the count.
void GamePauseObject::OnDisable() {
    if (!counted_) return;
    counted_ = false;
    --activeObjectsCount;
    PauseUpdate();
}

void GamePauseObject::PauseUpdate() {
    PlayMenus::Get().SetPause(activeObjectsCount == 0);
}
