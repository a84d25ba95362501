#pragma once
#include "board/ChipKind.hpp"

// A stone: never matches, crushed by matches next to it and by blasts.
class StoneChip : public ChipKind {
public:
    std::string_view KindName() const override { return "SimpleChip"; }
    bool BreaksNextToBlast() const override { return true; }

protected:
    engine::Routine DestroyChipFunction() override;
};
