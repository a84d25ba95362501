#pragma once
#include "board/LevelProfile.hpp"
#include "platform/Routine.hpp"

class SessionAssistant;

// The level's goal: one routine per kind of goal, each looking at the board
// whenever it has rested a second, until the goal is met for good or the limit
// is spent. Its routines are the session's (it starts and stops them); a goal
// ends by marking the session's target reached (when met) and its goal
// routine over (`SetReachedTheTarget`, `EndGoal`).
class SessionGoals {
public:
    explicit SessionGoals(SessionAssistant& session) : session_(session) {}
    SessionGoals(const SessionGoals&) = delete;
    SessionGoals& operator=(const SessionGoals&) = delete;

    engine::Routine ScoreGoal();
    engine::Routine JellyGoal();
    engine::Routine BlockGoal();
    engine::Routine ColorGoal();
    engine::Routine SugarDropGoal();
    // Whether a goal of that kind holds right now, as its routine will find at its next look.
    bool Met(FieldTarget target) const;

private:
    engine::Routine JellyOrBlockGoal(bool jelly);

    SessionAssistant& session_;
};
