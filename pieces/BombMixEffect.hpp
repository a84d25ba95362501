#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "pieces/BombPair.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

class Chip;
class Slot;

// Two bombs swapped with each other combine into one larger effect instead of
// exchanging cells. The effect is a piece of its own (a Chip beside this
// component) that waits for its gate, clears its shape while holding the match
// loop, and removes itself; until then it survives every hit on its cell.
class BombMixEffect : public engine::Component {
public:
    // The combining pairs and the templates of their effects; filled once per scene.
    static thread_local std::unordered_map<BombPair, std::string> data;

    static void Initialize();
    static bool ContainsPair(std::string_view pa, std::string_view pb);
    static bool ContainsPair(const BombPair& pair);
    // Starts the effect of the pair at the cell; nothing for a pair not in the table.
    static void Mix(std::string_view pa, std::string_view pb, Slot* cell);
    static void Mix(const BombPair& pair, Slot* cell);

    // While set, requests to destroy the effect are ignored.
    bool destroingLock = true;

    Chip* GetChip();
    // Removes the effect, unless it is locked. Not a routine.
    void DestroyChipFunction();

protected:
    void OnStart() override;
    bool OnMessage(std::string_view name) override;

    // The class's own steps around the centre cell, with `matching` held.
    virtual engine::Routine Work(int sx, int sy) = 0;
    // The board state the effect waits for before it starts.
    virtual bool Gate() const;
    // Whether the close waits for the clip and hits the centre's jelly too.
    virtual bool WaitsForClip() const { return true; }
    virtual bool HitsCentreJelly() const { return false; }

    void PlayAnimation();
    // The hit of one cell by an area effect; harmless outside the board.
    static void StrikeCell(int x, int y);

private:
    engine::Routine MixEffect();
    bool AnimationPlaying() const;

    engine::Ref<Chip> chip;
};
