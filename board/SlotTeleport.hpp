#pragma once
#include "board/Utils.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

class Slot;

// Moves a chip resting in this cell to a linked empty cell elsewhere.
class SlotTeleport : public engine::Component {
public:
    engine::Ref<Slot> target;
    engine::Ref<Slot> slot;
    int targetID = 0;     // teleport number of the target cell, in profile coordinates
    float lastTime = -10;  // game time of the last teleport
    float delay = 0.15f;

    void Initialize();
    // Teleport number (profile coordinates, rows 12 wide) to board coordinates.
    static int2 ConvertIDtoPosition(int teleportID);

protected:
    void OnStart() override;
    void OnUpdate() override;
};
