#pragma once
#include "board/ChipKind.hpp"

// The three bombs. Their blasts arrive with the bombs themselves; until then a
// bomb is removed like a plain piece, so the board can clear and refill them.
class SimpleBomb : public ChipKind {
public:
    std::string_view KindName() const override { return "SimpleBomb"; }

protected:
    engine::Routine DestroyChipFunction() override;
};

class CrossBomb : public ChipKind {
public:
    std::string_view KindName() const override { return "CrossBomb"; }

protected:
    engine::Routine DestroyChipFunction() override;
};

class ColorBomb : public ChipKind {
public:
    std::string_view KindName() const override { return "ColorBomb"; }

protected:
    engine::Routine DestroyChipFunction() override;
};
