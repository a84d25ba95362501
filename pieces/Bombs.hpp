#pragma once
#include "board/ChipKind.hpp"

// What the three bombs share: the event they were born in, their creation
// sound and the coins each one pays into the current play when it appears.
// Their blasts arrive with the bombs themselves; until then a bomb is removed
// like a plain piece, so the board can clear and refill them.
class BombKind : public ChipKind {
public:
    int birth = 0;  // the session's event count at creation

protected:
    BombKind(const char* creationSound, int coins) : creationSound_(creationSound), coins_(coins) {}
    void OnCreate() override;
    engine::Routine DestroyChipFunction() override;

private:
    const char* creationSound_;
    int coins_;
};

class SimpleBomb : public BombKind {
public:
    SimpleBomb() : BombKind("CreateBomb", 1) {}
    std::string_view KindName() const override { return "SimpleBomb"; }
};

class CrossBomb : public BombKind {
public:
    CrossBomb() : BombKind("CreateCrossBomb", 2) {}
    std::string_view KindName() const override { return "CrossBomb"; }
};

class ColorBomb : public BombKind {
public:
    ColorBomb() : BombKind("CreateColorBomb", 5) {}
    std::string_view KindName() const override { return "ColorBomb"; }
};
