#pragma once
#include "board/BoardAnimator.hpp"
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Routine.hpp"
#include "platform/SceneInstance.hpp"

class BusyHold;
class Chip;
class SessionAssistant;
class Slot;

// Moves pieces between cells with animation: swaps, teleports and the push of
// explosions.
class AnimationAssistant : public engine::Component, public BoardAnimator {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static AnimationAssistant* main() { return engine::SceneInstance<AnimationAssistant>::get(); }

    float swapDuration = 0.2f;  // seconds of game time for one leg of a swap
    bool swaping = false;  // set while a swap routine runs, by its hold on `animate`
    // Commit a swap even when it makes no match (the switch booster arms it).
    bool forceSwap() const { return forceSwap_; }
    void ForceSwap(bool on) { forceSwap_ = on; }

    void SwapTwoItem(Chip* a, Chip* b) override;
    // Ends the swaps and teleports in flight; the board they move is being replaced.
    void EndBoardRoutines() override;
    // Teleports in flight, each holding one unit of the session's gravity counter.
    int teleporting() const { return teleporting_; }
    // Swaps that spent a move since the scene began.
    int committedSwaps() const { return committedSwaps_; }
    engine::Routine SwapTwoItemRoutine(Chip* a, Chip* b);
    void SwapTwoItemNow(Chip* a, Chip* b);
    void TeleportChip(Chip* chip, Slot* target) override;
    engine::Routine TeleportChipRoutine(Chip* chip, Slot* target);
    // Pushes every piece within radius away from center.
    void Explode(const engine::Vector3& center, float radius, float force) override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    // A swap may start: both pieces in cells free of blocks, the board still,
    // no swap under way and the limit not spent.
    bool MaySwap(const SessionAssistant& session, const Chip* a, const Chip* b) const;
    // Two special pieces swapped into each other: they go, their combined effect
    // plays at `at`, and the swap spends a move.
    void CommitMix(SessionAssistant& session, Chip& a, Chip& b, Slot& at, BusyHold& animating);

    bool forceSwap_ = false;
    int teleporting_ = 0;
    int committedSwaps_ = 0;
};
