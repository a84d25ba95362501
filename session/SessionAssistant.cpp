#include "session/SessionAssistant.hpp"

#include "board/LevelProfile.hpp"
#include "platform/DebugPanel.hpp"
#include "platform/Scene.hpp"
#include "session/AnimationAssistant.hpp"

SessionAssistant* SessionAssistant::main = nullptr;
int SessionAssistant::scoreC = 10;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { SessionAssistant::main = nullptr; }), true);
}  // namespace

void SessionAssistant::OnCreate() { main = this; }

void SessionAssistant::OnUpdate() {
    engine::DebugPanel::Log("Animate", "Session", animate_);
    engine::DebugPanel::Log("Matching", "Session", matching_);
    engine::DebugPanel::Log("Gravity", "Session", gravity_);
    engine::DebugPanel::Log("Sugar Task", "Session", creatingSugarTask);
    engine::DebugPanel::Log("Last Movement ID", "Session", lastMovementId);
    engine::DebugPanel::Log("Event count", "Session", eventCount);
}

void SessionAssistant::OnDestroy() {
    if (main == this) main = nullptr;
}

void SessionAssistant::Reset() {
    SessionAssistant& s = *main;
    // Without a chosen level the defaults of a fresh profile apply.
    static const LevelProfile defaults;
    const LevelProfile& level = LevelProfile::main ? *LevelProfile::main : defaults;
    // The swap and teleport routines move pieces of the board being replaced.
    if (AnimationAssistant::main) AnimationAssistant::main->EndBoardRoutines();
    s.animate_ = 0;
    s.gravity_ = 0;
    s.matching_ = 0;
    s.eventCount = 0;
    s.lastMovementId = 0;
    s.swapEvent = 0;
    s.score = 0;
    s.firstChipGeneration = true;
    s.isPlaying = true;
    s.movesCount = level.moveCount;
    s.timeLeft = static_cast<float>(level.duraction);
    s.countOfEachTargetCount = {};
    s.creatingSugarTask = 0;
    s.reachedTheTarget = false;
    s.outOfLimit = false;
    s.targetRoutineIsOver = false;
    s.limitationRoutineIsOver = false;
    ++s.generation_;
}

