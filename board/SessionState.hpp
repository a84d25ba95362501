#pragma once
#include <array>
#include <cstddef>

#include "board/Colours.hpp"
#include "platform/SceneInstance.hpp"

class LevelProfile;

// Where one play of a level stands: its counts, the goal's tallies and how far
// its limit and goal routines have come. A plain value, so the runner can
// report it and a test can read it without a scene. The play (SessionAssistant)
// is one; the board and the pieces reach it through `main()`. The moves, the
// score, the tallies and the sugar counts change only through the verbs below,
// whoever calls them.
class SessionState {
public:
    // The scene's play on this thread; null without one. Only the play claims it.
    static SessionState* main() { return engine::SceneInstance<SessionState>::get(); }
    static void Claim(SessionState* state) { engine::SceneInstance<SessionState>::Claim(state); }
    static void Release(const SessionState* state) { engine::SceneInstance<SessionState>::Release(state); }
    // Points per piece cleared.
    static thread_local int scoreC;

    int lastMovementId = 0;
    int eventCount = 0;

    // Swaps that reached the board this play.
    int swapEvent() const { return swapEvent_; }
    // Seconds left on a timed level.
    float timeLeft() const { return timeLeft_; }
    bool isPlaying() const { return isPlaying_; }
    bool outOfLimit() const { return outOfLimit_; }
    bool reachedTheTarget() const { return reachedTheTarget_; }
    // The board's first pieces are still being dealt.
    bool firstChipGeneration() const { return firstChipGeneration_; }
    bool targetRoutineIsOver() const { return targetRoutineIsOver_; }
    bool limitationRoutineIsOver() const { return limitationRoutineIsOver_; }
    // An offer of more moves or time is on screen.
    bool wait() const { return wait_; }

    int movesCount() const { return movesCount_; }
    int score() const { return score_; }
    // Pieces of each colour still to clear for the colour goal.
    const std::array<int, kColourCount>& countOfEachTargetCount() const { return countOfEachTargetCount_; }
    // The colours of the board, in the order its random pieces draw them.
    const std::array<int, kColourCount>& colorMask() const { return colorMask_; }
    // Sugar pieces ordered from the generators and not yet made.
    int creatingSugarTask() const { return creatingSugarTask_; }
    // Sugar pieces still to bring out.
    int targetSugarDropsCount() const { return targetSugarDropsCount_; }

    // The start of a play of `level`. The colour mask belongs to the board being
    // built, the sugar goal to its goal routine and `wait` to the offer on
    // screen, so those stay as they are.
    void Restart(const LevelProfile& level);

    int GetMovementID() { return ++lastMovementId; }
    void EventCounter() { ++eventCount; }

    // ---- What the board, the pieces and the boosters tell the play ----
    // A piece of that colour went: its goal tally drops by one.
    void CountCleared(int colour) { --countOfEachTargetCount_[static_cast<std::size_t>(colour)]; }
    void AddScore(int points) { score_ += points; }
    void SetColorMask(const std::array<int, kColourCount>& mask) { colorMask_ = mask; }
    // A generator made an ordered sugar piece.
    void TakeSugarTask() { --creatingSugarTask_; }
    // A sugar piece reached its exit.
    void SugarDropped() { --targetSugarDropsCount_; }
    // A swap (or a bonus bomb) spent a move; the switch booster's swap gives it back.
    void SpendMove() { --movesCount_; }
    void RefundMove() { ++movesCount_; }

    // ---- What the play's own parts (limit, goal, offers, animator) set ----
    void CountSwap() { ++swapEvent_; }
    void SetTimeLeft(float seconds) { timeLeft_ = seconds; }
    void AddTime(float seconds) { timeLeft_ += seconds; }
    void SetPlaying(bool playing) { isPlaying_ = playing; }
    void SetWaiting(bool waiting) { wait_ = waiting; }
    void SetOutOfLimit(bool out) { outOfLimit_ = out; }
    void EndLimit() { limitationRoutineIsOver_ = true; }
    void SetReachedTheTarget(bool reached) { reachedTheTarget_ = reached; }
    void EndGoal() { targetRoutineIsOver_ = true; }
    void EndFirstGeneration() { firstChipGeneration_ = false; }

    void AddMoves(int moves) { movesCount_ += moves; }
    void SetGoalTally(int colour, int count) { countOfEachTargetCount_[static_cast<std::size_t>(colour)] = count; }
    void SetSugarGoal(int count) { targetSugarDropsCount_ = count; }
    // The sugar goal orders one more piece from the generators.
    void OrderSugar() { ++creatingSugarTask_; }

private:
    // Tests set a play up directly (tests/common/SessionStateSetup.hpp).
    friend struct SessionStateSetup;

    int swapEvent_ = 0;
    float timeLeft_ = 0;
    bool isPlaying_ = true;
    bool outOfLimit_ = false;
    bool reachedTheTarget_ = false;
    bool firstChipGeneration_ = true;
    bool targetRoutineIsOver_ = false;
    bool limitationRoutineIsOver_ = false;
    bool wait_ = false;
    int movesCount_ = 0;
    std::array<int, kColourCount> countOfEachTargetCount_{};
    int score_ = 0;
    std::array<int, kColourCount> colorMask_{};
    int targetSugarDropsCount_ = 0;
    int creatingSugarTask_ = 0;
};
