/*
 * Judges whether the level's goal is met, either over time or at once. Each goal is a coroutine
 * that looks at the session, waits until the board has rested for a second, and looks again; it
 * then marks the target and ends the goal. The score, jelly, block and colour goals also stop when
 * the limit is spent, while the sugar drop goal runs until its count is down to zero. Met asks the
 * same kind of question without waiting or changing the session.
 */
#include "session/SessionGoals.hpp"

#include <algorithm>
#include <cstddef>

#include "board/Colours.hpp"
#include "board/Jelly.hpp"
#include "board/LevelProfile.hpp"
#include "pieces/Block.hpp"
#include "platform/Scene.hpp"
#include "platform/WaitFor.hpp"
#include "session/SessionAssistant.hpp"

namespace {
const LevelProfile& Profile() {
    static const LevelProfile defaults;
    // With no level loaded, a default profile stands in. It is static, so the reference stays
    // valid after the call.
    return LevelProfile::main() ? *LevelProfile::main() : defaults;
}

// Ends once the board has been at rest for more than that many seconds of real time.
engine::Wait::ConditionWait RestOf(const SessionAssistant& session, double seconds) {
    return engine::WaitFor([s = &session] { return s->CanIWait(); }, seconds);
}
}  // namespace

engine::Routine SessionGoals::ScoreGoal() {
    SessionAssistant& s = session_;
    s.SetReachedTheTarget(false);
    // Play goes on to the third star, though the target already counts as reached from the first.
    // The check after the rest takes in what the last cascade scored.
    while (!s.outOfLimit() && s.score() < Profile().thirdStarScore) {
        co_await RestOf(s, 1.0);
        if (s.score() >= Profile().firstStarScore) s.SetReachedTheTarget(true);
    }
    s.EndGoal();
}

engine::Routine SessionGoals::JellyOrBlockGoal(bool jelly) {
    SessionAssistant& s = session_;
    auto anyLeft = [&s, jelly] {
        return jelly ? s.scene().FindObjectOfType<Jelly>() != nullptr : s.scene().FindObjectOfType<Block>() != nullptr;
    };
    s.SetReachedTheTarget(false);
    while (!s.outOfLimit() && anyLeft()) co_await RestOf(s, 1.0);
    // Looked at again because the loop may have ended on the limit just as the last one went.
    if (!anyLeft()) s.SetReachedTheTarget(true);
    s.EndGoal();
}

engine::Routine SessionGoals::JellyGoal() { return JellyOrBlockGoal(true); }
engine::Routine SessionGoals::BlockGoal() { return JellyOrBlockGoal(false); }

engine::Routine SessionGoals::ColorGoal() {
    SessionAssistant& s = session_;
    const LevelProfile& level = Profile();
    for (size_t i = 0; i < level.countOfEachTargetCount.size() && i < s.colorMask().size(); ++i) {
        // Entry i of the profile's counts belongs to the colour in slot i of the mask, so the
        // tally is kept by colour, not by slot.
        const int c = s.colorMask()[i];
        if (IsColour(c)) s.SetGoalTally(c, level.countOfEachTargetCount[i]);
    }
    s.SetReachedTheTarget(false);
    bool noMoreColorTargets = false;
    while (!s.outOfLimit() && !noMoreColorTargets) {
        noMoreColorTargets = std::none_of(s.countOfEachTargetCount().begin(), s.countOfEachTargetCount().end(),
                                          [](int left) { return left > 0; });
        if (noMoreColorTargets) s.SetReachedTheTarget(true);
        co_await RestOf(s, 1.0);
    }
    s.EndGoal();
}

engine::Routine SessionGoals::SugarDropGoal() {
    SessionAssistant& s = session_;
    const LevelProfile& level = Profile();
    s.SetSugarGoal(level.targetSugarDropsCount);
    int sugarTaskCount = level.targetSugarDropsCount;
    float resource = 0;
    s.SetReachedTheTarget(false);
    while (sugarTaskCount > 0) {
        if (level.limitation == Limitation::Time)
            resource = level.duraction > 0 ? s.timeLeft() / static_cast<float>(level.duraction) : 0.0f;
        else
            resource = level.moveCount > 0 ? static_cast<float>(s.movesCount()) / static_cast<float>(level.moveCount) : 0.0f;
        // Orders are spread over the first part of the limit. With 3 drops the thresholds are
        // about 1.0, 0.8 and 0.6 of the limit left: the first is ordered at once, the last when
        // some 60% remains. Each look orders one at most, and the loop condition keeps the divisor
        // above zero.
        if (resource <= static_cast<float>(sugarTaskCount) * 0.6f / static_cast<float>(level.targetSugarDropsCount) + 0.4f) {
            --sugarTaskCount;
            s.OrderSugar();
        }
        co_await RestOf(s, 1.0);
    }
    while (s.targetSugarDropsCount() > 0) co_await RestOf(s, 1.0);
    s.SetReachedTheTarget(true);
    s.EndGoal();
}

bool SessionGoals::Met(FieldTarget target) const {
    const SessionAssistant& s = session_;
    switch (target) {
        case FieldTarget::Score: return s.score() >= Profile().firstStarScore;
        case FieldTarget::Jelly: return s.scene().FindObjectOfType<Jelly>() == nullptr;
        case FieldTarget::Block: return s.scene().FindObjectOfType<Block>() == nullptr;
        case FieldTarget::Color:
            return std::none_of(s.countOfEachTargetCount().begin(), s.countOfEachTargetCount().end(),
                                [](int left) { return left > 0; });
        case FieldTarget::SugarDrop: return s.targetSugarDropsCount() <= 0;
    }
    return false;
}
