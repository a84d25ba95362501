/*
 * Hands out references to the private fields of a SessionState, so that a test can put a play into
 * a chosen state without making the moves that lead there. An assignment to a result writes
 * straight into the state and runs nothing else, so fields that must agree are for the test to set
 * together.
 */
#pragma once
#include <array>

#include "board/Colours.hpp"
#include "board/SessionState.hpp"

// A play set up directly by a test, where the game changes it only through its verbs.
struct SessionStateSetup {
    static int& movesCount(SessionState& s) { return s.movesCount_; }
    static int& score(SessionState& s) { return s.score_; }
    static std::array<int, kColourCount>& countOfEachTargetCount(SessionState& s) { return s.countOfEachTargetCount_; }
    static std::array<int, kColourCount>& colorMask(SessionState& s) { return s.colorMask_; }
    static int& creatingSugarTask(SessionState& s) { return s.creatingSugarTask_; }
    static int& targetSugarDropsCount(SessionState& s) { return s.targetSugarDropsCount_; }
    static int& swapEvent(SessionState& s) { return s.swapEvent_; }
    static bool& outOfLimit(SessionState& s) { return s.outOfLimit_; }
    static bool& reachedTheTarget(SessionState& s) { return s.reachedTheTarget_; }
    static bool& targetRoutineIsOver(SessionState& s) { return s.targetRoutineIsOver_; }
    static bool& limitationRoutineIsOver(SessionState& s) { return s.limitationRoutineIsOver_; }
};
