#pragma once
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

class Slot;
class SlotForChip;

// Makes new chips, stones and sugar at a top cell whenever it is empty.
class SlotGenerator : public engine::Component {
public:
    engine::Ref<Slot> slot;
    engine::Ref<SlotForChip> slotForChip;
    float lastTime = -10;  // game time of the last chip made here
    float delay = 0.15f;

protected:
    void OnCreate() override;
    void OnUpdate() override;
};
