#pragma once
#include <array>
#include <vector>

#include "platform/Component.hpp"

// State of the level being played and the turn-taking counters of the board.
// One per scene, reached through `main`.
class SessionAssistant : public engine::Component {
public:
    // One match seen from one cell.
    struct Solution {
        int count = 0;      // chips taking part, the scanning chip once
        int potencial = 0;  // priority: summed potentials of the qualifying lines and the scanning chip
        int id = 0;         // colour of the scanning chip
        int x = 0;
        int y = 0;
        bool v = false;  // a vertical line of three or more passes through the cell
        bool h = false;  // a horizontal one
        int posV = 0;    // matching chips above, below, right and left of the cell
        int negV = 0;
        int posH = 0;
        int negH = 0;
    };

    static SessionAssistant* main;
    static int scoreC;

    std::vector<Solution> solutions;
    int animate = 0;
    int matching = 0;
    int gravity = 0;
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
    // Counts raised before a Reset belong to the board that Reset replaced: its
    // pieces still die at the end of the frame, and giving their counts back to
    // the new board would drive its counters below zero. Holders remember the
    // generation they raised a count in and give it back only within it.
    int generation = 0;

    // Raise or give back one unit of a counter (gravity, matching, animate), paired across Resets.
    static int Hold(int SessionAssistant::*counter);
    static void Release(int SessionAssistant::*counter, int heldIn);

    // Puts `main` into the starting state of LevelProfile::main.
    static void Reset();

    bool CanIAnimate() const { return gravity == 0 && matching == 0; }
    bool CanIMatch() const { return animate == 0 && gravity == 0; }
    // Once anything travels, travelling goes on even while swaps or matches run.
    bool CanIGravity() const { return (animate != 0 || matching != 0) ? gravity > 0 : true; }
    bool CanIWait() const { return animate == 0 && matching == 0 && gravity == 0; }

    int GetMovementID() { return ++lastMovementId; }
    int GetMovesCount() const { return movesCount; }
    void EventCounter() { ++eventCount; }
    void AddSolution(const Solution& s) { solutions.push_back(s); }

protected:
    void OnCreate() override;
    void OnDestroy() override;
};
