#pragma once
#include "platform/Math.hpp"
#include "platform/SceneInstance.hpp"

class Chip;
class Slot;

// The moves of pieces between cells that the board and the pieces ask for and
// the play's animator (session/AnimationAssistant) carries out.
class BoardAnimator {
public:
    // The scene's animator on this thread; null without one. Only the animator claims it.
    static BoardAnimator* main() { return engine::SceneInstance<BoardAnimator>::get(); }
    static void Claim(BoardAnimator* it) { engine::SceneInstance<BoardAnimator>::Claim(it); }
    static void Release(const BoardAnimator* it) { engine::SceneInstance<BoardAnimator>::Release(it); }

    virtual void SwapTwoItem(Chip* a, Chip* b) = 0;
    virtual void TeleportChip(Chip* chip, Slot* target) = 0;
    // Ends the swaps and teleports in flight; the board they move is being replaced.
    virtual void EndBoardRoutines() = 0;
    // Pushes every piece within radius away from center.
    virtual void Explode(const engine::Vector3& center, float radius, float force) = 0;

protected:
    ~BoardAnimator() = default;
};
