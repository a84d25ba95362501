/*
 * Puts a play's running values back to their start: counters, score and flags are cleared, and
 * moves and seconds are refilled from the level's profile.
 */
#include "session/SessionState.hpp"

#include "board/LevelProfile.hpp"

void SessionState::Restart(const LevelProfile& level) {
    eventCount = 0;
    lastMovementId = 0;
    swapEvent = 0;
    score = 0;
    firstChipGeneration = true;
    isPlaying = true;
    movesCount = level.moveCount;
    timeLeft = static_cast<float>(level.duraction);
    countOfEachTargetCount = {};
    creatingSugarTask = 0;
    reachedTheTarget = false;
    outOfLimit = false;
    targetRoutineIsOver = false;
    limitationRoutineIsOver = false;
}
