#pragma once
#include <array>
#include <vector>

#include "board/Solution.hpp"
#include "platform/Component.hpp"
#include "session/BusyHold.hpp"

// State of the level being played and the turn-taking counters of the board.
// One per scene, reached through `main`.
class SessionAssistant : public engine::Component {
public:
    static SessionAssistant* main;
    static int scoreC;

    std::vector<Solution> solutions;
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
    // Puts `main` into the starting state of LevelProfile::main. The board's
    // routines of the swap animator end, and holds raised before it no longer count.
    static void Reset();

    // The busy counters; they change only through BusyHold.
    int animate() const { return animate_; }
    int matching() const { return matching_; }
    int gravity() const { return gravity_; }

    bool CanIAnimate() const { return gravity_ == 0 && matching_ == 0; }
    bool CanIMatch() const { return animate_ == 0 && gravity_ == 0; }
    // Once anything travels, travelling goes on even while swaps or matches run.
    bool CanIGravity() const { return (animate_ != 0 || matching_ != 0) ? gravity_ > 0 : true; }
    bool CanIWait() const { return animate_ == 0 && matching_ == 0 && gravity_ == 0; }

    int GetMovementID() { return ++lastMovementId; }
    int GetMovesCount() const { return movesCount; }
    void EventCounter() { ++eventCount; }
    void AddSolution(const Solution& s) { solutions.push_back(s); }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class BusyHold;
    int& Counter(Busy which) {
        switch (which) {
            case Busy::Animate: return animate_;
            case Busy::Matching: return matching_;
            case Busy::Gravity: break;
        }
        return gravity_;
    }

    int animate_ = 0;
    int matching_ = 0;
    int gravity_ = 0;
    // Each Reset starts a new board; holds raised for an older one give nothing back.
    int generation_ = 0;
};
