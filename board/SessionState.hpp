#pragma once
#include <array>
#include <cstddef>

#include "board/Colours.hpp"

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
    static SessionState* main();
    static void Claim(SessionState* state);
    static void Release(const SessionState* state);
    // Points per piece cleared.
    static thread_local int scoreC;

    int lastMovementId = 0;
    int swapEvent = 0;
    float timeLeft = 0;
    int eventCount = 0;
    bool isPlaying = true;
    bool outOfLimit = false;
    bool reachedTheTarget = false;
    bool firstChipGeneration = true;
    bool targetRoutineIsOver = false;
    bool limitationRoutineIsOver = false;
    bool wait = false;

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

    // ---- What the goal and the offers set ----
    void AddMoves(int moves) { movesCount_ += moves; }
    void SetGoalTally(int colour, int count) { countOfEachTargetCount_[static_cast<std::size_t>(colour)] = count; }
    void SetSugarGoal(int count) { targetSugarDropsCount_ = count; }
    // The sugar goal orders one more piece from the generators.
    void OrderSugar() { ++creatingSugarTask_; }

private:
    // Tests set a play up directly (tests/common/SessionStateSetup.hpp).
    friend struct SessionStateSetup;

    int movesCount_ = 0;
    std::array<int, kColourCount> countOfEachTargetCount_{};
    int score_ = 0;
    std::array<int, kColourCount> colorMask_{};
    int targetSugarDropsCount_ = 0;
    int creatingSugarTask_ = 0;
};
