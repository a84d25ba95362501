#pragma once
#include "platform/Component.hpp"
#include "platform/Routine.hpp"

// The boosters that act on the board. The cut, finger and switch sit on their
// pages and start when the page is shown; leaving the page ends them, and an
// item is taken only once the booster has acted. Free bombs sit on their button
// and start by the message "BoosterActivate".

// The player taps a piece, which is knocked off the board.
class BoosterCut : public engine::Component {
public:
    static void TurnController(bool on);
    engine::Routine Cut();

protected:
    void OnEnable() override;
    void OnDisable() override { TurnController(true); }
};

// The player taps a plain piece, which becomes a simple bomb.
class BoosterFinger : public engine::Component {
public:
    engine::Routine Finger();

protected:
    void OnEnable() override;
    void OnDisable() override { BoosterCut::TurnController(true); }
};

// The next swap is kept even without a match, and its move is given back.
class BoosterSwitch : public engine::Component {
public:
    engine::Routine Switch();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A forced shuffle of the board.
class BoosterShake : public engine::Component {
public:
    static thread_local bool busy;  // held by the booster's routine, like free bombs'
    void BoosterActivate();
    engine::Routine CreatingBombs();

protected:
    bool OnMessage(std::string_view name) override;
};

// Six powerups on random plain pieces.
class BoosterFreeBombs : public engine::Component {
public:
    // The booster's routine is running; set and cleared by the routine itself,
    // so a routine ended early (its button hidden) leaves it clear.
    static thread_local bool busy;
    void BoosterActivate();
    engine::Routine CreatingBombs();

protected:
    bool OnMessage(std::string_view name) override;
};
