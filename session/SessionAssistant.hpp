#pragma once
#include <array>
#include <string>
#include <vector>

#include "board/BoardHost.hpp"
#include "board/BusyHold.hpp"
#include "board/LevelProfile.hpp"
#include "board/SessionState.hpp"
#include "board/Solution.hpp"
#include "platform/Component.hpp"
#include "platform/Routine.hpp"
#include "platform/SceneInstance.hpp"
#include "platform/WaitFor.hpp"
#include "session/SessionGoals.hpp"
#include "session/SessionLimit.hpp"
#include "session/Shuffle.hpp"

class Chip;

// The level being played and the turn-taking counters of the board: the
// facade of the session. Its state (SessionState) is read by the HUD, the
// pieces and the runner; the limit, the goals, the match loop and the move
// search live in their own files. One per scene, reached through `main()`.
class SessionAssistant : public engine::Component, public SessionState, public BoardHost {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static SessionAssistant* main() { return engine::SceneInstance<SessionAssistant>::get(); }
    // Puts `main()` into the starting state of LevelProfile::main(). The board's
    // routines of the swap animator end, and holds raised before it no longer count.
    static void Reset();

    // The board's busy counters (board/BusyHold.hpp), held here; they change only through BusyHold.
    const BoardBusy& busy() const { return busy_; }
    int animate() const { return busy_.animate(); }
    int matching() const { return busy_.matching(); }
    int gravity() const { return busy_.gravity(); }

    bool CanIAnimate() const { return busy_.CanIAnimate(); }
    bool CanIMatch() const { return busy_.CanIMatch(); }
    bool CanIGravity() const { return busy_.CanIGravity(); }
    bool CanIWait() const { return busy_.CanIWait(); }

    int GetMovesCount() const { return movesCount(); }
    void AddSolution(const Solution& s) { solutions_.push_back(s); }
    const std::vector<Solution>& solutions() const { return solutions_; }

    // ---- One play of a level ----
    // Ends an earlier session's routines and starts this level's: the limit,
    // the goal, the level end, the hint and shuffle watchers, the match loop
    // and the weed growth.
    void StartSession(FieldTarget sessionType, Limitation limitationType);
    // Buttons of the offer, win, loss and pause pages.
    void AddExtraMoves();
    void AddExtraTime();
    void Continue();
    void RestartLevel();
    void PlayNextLevel();
    void Quit();
    engine::Routine MovesLimitation();
    engine::Routine TimeLimitation();
    engine::Routine QuitCoroutine();
    // The level number and limit this session was started with: saved progress
    // goes to the level that was played, whatever the map has chosen since.
    int sessionLevel() const { return sessionLevel_; }
    // The limit's and the goal's routines of this play; the level ends when the first of them does.
    const engine::RoutineHandle& limitRoutine() const { return limitRoutine_; }
    const engine::RoutineHandle& goalRoutine() const { return goalRoutine_; }

    // ---- Goals and the end of a level ----
    // The goal routines (session/SessionGoals.hpp).
    engine::Routine ScoreSession() { return goals_.ScoreGoal(); }
    engine::Routine JellySession() { return goals_.JellyGoal(); }
    engine::Routine BlockSession() { return goals_.BlockGoal(); }
    engine::Routine ColorSession() { return goals_.ColorGoal(); }
    engine::Routine SugarDropSession() { return goals_.SugarDropGoal(); }
    engine::Routine BaseSession();
    // The win bonus: under the "Bonus!" banner the moves (or whole seconds) left
    // become bombs in waves of six that go off together, each wave on a board
    // at rest, for kBonusSeconds at most. Then, or when the player taps, the
    // blasts under way finish and whatever is left pays what its bombs would:
    // nothing a player earned is lost by hurrying.
    engine::Routine BurnLastMovesToPowerups();
    static constexpr double kBonusSeconds = 2.0;
    // A tap during the bonus: it ends at once and the win popup follows.
    void SkipBonus();
    bool bonusRunning() const { return bonusRunning_; }
    // What a bonus bomb of that kind pays on this board, cascades aside: each
    // piece its blast reaches on a full board, at the blast's weight.
    int BombWorth(Powerup kind) const;
    // Sets off every bomb on the board at once, as one event.
    void SetOffEveryBomb();
    // Every colour bomb, then every cross bomb, then every simple bomb on the board.
    std::vector<Chip*> FindPowerups() const;
    // Whether the level's goal holds right now, as its goal routine will find
    // at its next look.
    bool GoalMet() const { return goals_.Met(sessionTarget_); }
    void ShowWinPopup();
    void ShowLosePopup();
    engine::Routine IllnessRoutine();

    // ---- Hints and shuffles (session/Shuffle.hpp) ----
    engine::Routine ShowingHintRoutine();
    engine::Routine ShuffleRoutine();
    // The session's answer to a shuffle: a board no shuffle could save ends the
    // level the ordinary way, the limit counted as spent, so a goal already met
    // still wins.
    void ShuffleEnded(ShuffleResult result);

    // ---- The match loop (session/MatchResolution.hpp) ----
    // Resolves every shape on the board as soon as it may.
    engine::Routine FindingSolutionsRoutine();
    // MatchAnaliz of every cell, in the scene's order, the non-empty results.
    std::vector<Solution> FindSolutions() const;
    // One board event: clears the shape and leaves a bomb for four or more;
    // returns how many pieces went.
    int MatchSolution(const Solution& solution);

    // The board builder's questions (board/BoardHost.hpp).
    void NewBoard() override { Reset(); }
    void BoardBuilt() override;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    // Ends once the board has been at rest for more than that many seconds of real time.
    engine::Wait::ConditionWait WaitForRest(double seconds) {
        return engine::WaitFor([this] { return CanIWait(); }, seconds);
    }
    // Ends a live session at once: its routines, its board and the camera's view of it.
    void EndPlay();
    // Takes one of the shop's item for an extra, while the level is played and the item is in stock.
    bool TakeExtra(int item);
    // Ends once the board has rested that long, the bonus is skipped, or `limit` seconds have passed.
    engine::Routine RestDuringBonus(double seconds, double limit);
    std::vector<Solution> solutions_;
    int sessionLevel_ = 0;
    Limitation sessionLimitation_ = Limitation::Moves;
    FieldTarget sessionTarget_ = FieldTarget::Score;
    bool bonusRunning_ = false;
    bool bonusSkipped_ = false;
    // The moves or seconds left and the offer of more (session/SessionLimit.hpp).
    SessionLimit limit_{*this};
    // The goal's routines (session/SessionGoals.hpp).
    SessionGoals goals_{*this};
    engine::RoutineHandle limitRoutine_;
    engine::RoutineHandle goalRoutine_;
    BoardBusy busy_;
};
