#pragma once
#include <array>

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
    std::array<int, 6> countOfEachTargetCount{};
    float timeLeft = 0;
    int eventCount = 0;
    int score = 0;
    std::array<int, 6> colorMask{};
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
};
