#pragma once
#include <array>
#include <cstddef>

#include "board/Colours.hpp"

class LevelProfile;

// Where one play of a level stands: its counts, the goal's tallies and how far
// its limit and goal routines have come. A plain value, so the runner can
// report it and a test can read it without a scene. The play (SessionAssistant)
// is one; the board and the pieces reach it through `main()`.
struct SessionState {
    // The scene's play on this thread; null without one. Only the play claims it.
    static SessionState* main();
    static void Claim(SessionState* state);
    static void Release(const SessionState* state);
    // Points per piece cleared.
    static thread_local int scoreC;

    int lastMovementId = 0;
    int movesCount = 0;
    int swapEvent = 0;
    std::array<int, kColourCount> countOfEachTargetCount{};
    float timeLeft = 0;
    int eventCount = 0;
    int score = 0;
    std::array<int, kColourCount> colorMask{};
    int targetSugarDropsCount = 0;
    bool isPlaying = true;
    bool outOfLimit = false;
    bool reachedTheTarget = false;
    int creatingSugarTask = 0;
    bool firstChipGeneration = true;
    bool targetRoutineIsOver = false;
    bool limitationRoutineIsOver = false;
    bool wait = false;

    // The start of a play of `level`. The colour mask belongs to the board being
    // built, the sugar goal to its goal routine and `wait` to the offer on
    // screen, so those stay as they are.
    void Restart(const LevelProfile& level);

    int GetMovementID() { return ++lastMovementId; }
    void EventCounter() { ++eventCount; }

    // ---- What the board, the pieces and the boosters tell the play ----
    // A piece of that colour went: its goal tally drops by one.
    void CountCleared(int colour) { --countOfEachTargetCount[static_cast<std::size_t>(colour)]; }
    void AddScore(int points) { score += points; }
    // The colours of the board being built, in the order its random pieces draw them.
    void SetColorMask(const std::array<int, kColourCount>& mask) { colorMask = mask; }
    // A generator made an ordered sugar piece.
    void TakeSugarTask() { --creatingSugarTask; }
    // A sugar piece reached its exit.
    void SugarDropped() { --targetSugarDropsCount; }
    // A swap spent a move; a booster's swap gives it back.
    void SpendMove() { --movesCount; }
    void RefundMove() { ++movesCount; }
};
