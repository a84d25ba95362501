#pragma once
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

class Chip;
class Slot;
class SlotForChip;

// Lets the chip of a cell fall into the cell below or slide diagonally into an
// empty cell that nothing above can fill.
class SlotGravity : public engine::Component {
public:
    engine::Ref<Slot> slot;
    engine::Ref<SlotForChip> slotForChip;
    engine::Ref<Chip> chip;  // the chip the slides of the current step move
    bool shadow = false;     // no chip can reach this cell by falling straight from a source

    void GravityReaction();
    void Shading();
    static void Reshading();
    void SlideLeft();
    void SlideRight();

protected:
    void OnCreate() override;
    void OnStart() override { Shading(); }
    void OnUpdate() override { GravityReaction(); }
    bool OnMessage(std::string_view name) override;

private:
    void Slide(bool left);
};
