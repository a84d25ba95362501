/*
 * Puts the counts and flags of a play back to their starting values, taking the moves and the time
 * from the level's profile.
 */
#include "board/SessionState.hpp"

#include "board/LevelProfile.hpp"

// Each thread has its own value, and Restart leaves it alone.
thread_local int SessionState::scoreC = 10;

void SessionState::Restart(const LevelProfile& level) {
    eventCount = 0;
    lastMovementId = 0;
    swapEvent_ = 0;
    score_ = 0;
    firstChipGeneration_ = true;
    isPlaying_ = true;
    movesCount_ = level.moveCount;
    timeLeft_ = static_cast<float>(level.duraction);
    countOfEachTargetCount_ = {};
    creatingSugarTask_ = 0;
    reachedTheTarget_ = false;
    outOfLimit_ = false;
    targetRoutineIsOver_ = false;
    limitationRoutineIsOver_ = false;
}
