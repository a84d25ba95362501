#pragma once
#include "platform/Component.hpp"

// Marks an object that keeps the game running: while at least one is enabled
// the game speed is 1, and it drops to 0 when the last one is disabled
// (through UIServer::SetPause). The play screen carries one, so the pages
// that hide it (pause, shop, menus) freeze game time, physics and input.
class GamePauseObject : public engine::Component {
public:
    static thread_local int activeObjectsCount;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static void PauseUpdate();
    // Whether this one is in the count: each adds itself once and takes
    // itself out once, whatever order the hooks come in.
    bool counted_ = false;
};
