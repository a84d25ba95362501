#pragma once
#include "board/ChipKind.hpp"
#include "platform/Math.hpp"

// What the three bombs share: the event they were born in, their creation
// sound and the coins each one pays into the current play when it appears,
// and the refusal to go off in the event of their own birth.
class BombKind : public ChipKind {
public:
    int birth = 0;  // the session's event count at creation

    // A bomb asked to go off in the event it was born in stays on the board.
    bool BornThisEvent() const;
    // Whether a hit on this piece now would be refused by a bomb born this
    // event: such a hit scores nothing, the later one that sets it off does.
    static bool RefusesNow(const Chip& piece);
    // Scores a hit piece with the weight, unless it refuses, and destroys it.
    static void Hit(Chip& piece, float weight);
    bool CountsItselfWhenGone() const override { return true; }

protected:
    BombKind(const char* creationSound, int coins, const char* clip)
        : creationSound_(creationSound), coins_(coins), clip_(clip) {}
    void OnCreate() override;

    // The start every blast shares. False when the bomb refuses: it is alive
    // again and nothing was counted. True when the removal goes ahead: the
    // colour goal counts it now, its clip and sound play.
    bool GoOff(const char* sound);
    // While the bomb's own clip plays; a hint's looping flash does not count.
    bool ClipPlaying() const;
    // GoOff, then the cell to blast from; none when the bomb refused, or when it
    // has no cell any more (it then just goes).
    SlotForChip* Start(const char* sound);
    // Lets the bomb's clip end, then removes the bomb.
    engine::Routine Leave();
    // The flash of the blast, an effect template, where the bomb is.
    void Blast(const char* effect);
private:
    const char* creationSound_;
    int coins_;
    const char* clip_;
};

class SimpleBomb : public BombKind {
public:
    SimpleBomb() : BombKind("CreateBomb", 1, "SimpleBump") {}
    std::string_view KindName() const override { return "SimpleBomb"; }
    // The blast on one neighbouring cell; nothing where the board has no cell.
    static void NeighborMustDie(int x, int y);

protected:
    engine::Routine DestroyChipFunction() override;
};

class CrossBomb : public BombKind {
public:
    CrossBomb() : BombKind("CreateCrossBomb", 2, "CrossBump") {}
    std::string_view KindName() const override { return "CrossBomb"; }

protected:
    engine::Routine DestroyChipFunction() override;
};

class ColorBomb : public BombKind {
public:
    ColorBomb() : BombKind("CreateColorBomb", 5, "ColorBump") {}
    std::string_view KindName() const override { return "ColorBomb"; }

    engine::Color color{1.0f};  // of the bolts to its targets

protected:
    void OnCreate() override;
    engine::Routine DestroyChipFunction() override;
};
