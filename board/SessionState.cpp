#include "board/SessionState.hpp"

#include "board/LevelProfile.hpp"
#include "platform/SceneInstance.hpp"

thread_local int SessionState::scoreC = 10;

SessionState* SessionState::main() { return engine::SceneInstance<SessionState>::get(); }
void SessionState::Claim(SessionState* state) { engine::SceneInstance<SessionState>::Claim(state); }
void SessionState::Release(const SessionState* state) { engine::SceneInstance<SessionState>::Release(state); }

void SessionState::Restart(const LevelProfile& level) {
    eventCount = 0;
    lastMovementId = 0;
    swapEvent = 0;
    score_ = 0;
    firstChipGeneration = true;
    isPlaying = true;
    movesCount_ = level.moveCount;
    timeLeft = static_cast<float>(level.duraction);
    countOfEachTargetCount_ = {};
    creatingSugarTask_ = 0;
    reachedTheTarget = false;
    outOfLimit = false;
    targetRoutineIsOver = false;
    limitationRoutineIsOver = false;
}
