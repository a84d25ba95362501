#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"
#include "platform/ui/Graphic.hpp"

// Labels of the level's screens. Each reads the session, the current level or
// the saved progress and changes nothing; only the timer makes a sound.
// A label left unset is taken from the component's own object, at creation
// or, when the label was added later, the first time it is needed.

// Time left of a time level; beeps once a second through the last ten.
class Timer : public engine::Component {
public:
    engine::Ref<engine::Text> label;

    // Whole minutes and seconds, each at least two digits: 75.9 -> "01:15", 6000 -> "100:00".
    static std::string ToTimerFormat(float t);

    // Waits (game time) until ten seconds are left, then plays "TimeWarrning"
    // every second until the time is out. Extra time bought meanwhile does not
    // silence it: the warning only starts afresh when the timer is shown again.
    engine::Routine WarningRoutine();

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    engine::RoutineHandle warning_;
};

// Moves left.
class MoveCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;

protected:
    void OnCreate() override;
    void OnUpdate() override;
};

// The score, counting up to the real one: each frame it closes the share
// updateSpeed x frame time of the gap, and at least one point, so a jump reads
// as a quick run of whole numbers that never passes the real score.
class ScoreCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;
    float updateSpeed = 1;
    int target = 0;
    int current = 0;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
};

// The first star's score of the current level, set each time shown.
class TargetScoreCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;

protected:
    void OnCreate() override;
    void OnEnable() override;
};

// A count of one kind of board piece. Counting searches the scene, so it
// runs at most every 0.3 s of real time (and at once each time shown).
class BoardPieceCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;
    int count = 0;
    float lastUpdate = 0;  // seconds of real time

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    virtual int CountPieces() const = 0;

private:
    void Recount();
};

// Jelly left on the board.
class JellyCounter : public BoardPieceCounter {
protected:
    int CountPieces() const override;
};

// Blocks left on the board; branches and weeds are not blocks.
class BlockCounter : public BoardPieceCounter {
protected:
    int CountPieces() const override;
};

// Sugar pieces still to bring down.
class SugarCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;

protected:
    void OnCreate() override;
    void OnUpdate() override;
};

// "Level 7" for the current level; empty without one.
class LevelCounter : public engine::Component {
public:
    engine::Ref<engine::Text> label;

protected:
    void OnCreate() override;
    void OnEnable() override;
};

// The saved best score of the current level ("Best_Score_<level>", 0 when none); empty without a level.
class BestScoreCounter : public engine::Component {
public:
    engine::Ref<engine::Text> text;

protected:
    void OnCreate() override;
    void OnEnable() override;
};

// The current level's goal and limit in a sentence each, for the level popup.
class TargetDescriptionDisplay : public engine::Component {
public:
    engine::Ref<engine::Text> text;

protected:
    void OnCreate() override;
    void OnEnable() override;
};
