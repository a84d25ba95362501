#pragma once
#include <vector>

#include "board/LevelProfile.hpp"
#include "pieces/BombMixEffect.hpp"

class SlotForChip;

// A colour bomb with any bomb: one powerup of `targetBomb` on a random plain
// piece of each colour present, all set off one after another.
class ColorMixEffect : public BombMixEffect {
public:
    Powerup targetBomb = Powerup::SimpleBomb;  // a template setting
    // Its rhythm, in seconds of game time (template settings): between two bolts, from the
    // last bolt to the first blast, between two blasts, and after the last.
    struct Pace {
        float aimStep = 0.1f, hold = 0.3f, blastStep = 0.2f, tail = 0.4f;
    };
    Pace pace;

protected:
    engine::Routine Work(int sx, int sy) override;
    bool Gate() const override;
    bool WaitsForClip() const override { return false; }
    bool HitsCentreJelly() const override { return true; }
};
