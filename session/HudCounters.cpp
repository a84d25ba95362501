/*
 * Turns the session, the current level, saved progress and a scan of the scene into label text.
 * Components that follow changing values (time, moves, sugar, score, board pieces) rewrite their
 * label from OnUpdate, while those that depend on the chosen level alone write it in OnEnable.
 * Text goes out through Show, so a component without a label simply drops it. Without a session
 * the readers of it leave their label as it was; the level number, best score and description are
 * blanked without a level.
 */
#include "session/HudCounters.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/LevelProfile.hpp"
#include "pieces/Block.hpp"
#include "board/Jelly.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/Time.hpp"
#include "session/AudioAssistant.hpp"
#include "session/HudShared.hpp"
#include "session/SessionAssistant.hpp"

namespace {

// Far enough in the past that the first frame shown always counts.
constexpr float kLongAgo = -9'000'000'000.0f;
constexpr float kCountInterval = 0.3f;

// The label is taken by reference because hud::Own stores the widget it finds there, which spares
// later calls the lookup.
void Show(engine::Ref<engine::Text>& label, const engine::Component& owner, const std::string& text) {
    if (engine::Text* t = hud::Own(owner, label)) t->text = text;
}

// Counting pieces walks a type list of the whole scene; pieces already marked
// for destruction leave the board at the end of this frame and are not counted.
template <class T>
int CountOnBoard(const engine::Scene& scene) {
    int n = 0;
    for (const T* piece : scene.FindObjectsOfType<T>())
        if (!piece->IsDestroying()) ++n;
    return n;
}

}  // namespace

// ---- Timer ----

std::string Timer::ToTimerFormat(float t) {
    // In double, so that a value just below a whole minute never reads as 60
    // seconds; + 0.0 turns a negative zero into "0".
    const double m = std::floor(static_cast<double>(t) / 60.0) + 0.0;
    // What is left after the whole minutes: 75.9 gives m = 1, then floor(15.9) = 15.
    const double s = std::floor(static_cast<double>(t) - m * 60.0) + 0.0;
    char buffer[64];
    // Both values are already floored, so %.0f has nothing to round up.
    std::snprintf(buffer, sizeof buffer, "%s%.0f:%s%.0f", (m >= 0 && m < 10) ? "0" : "", m,
                  (s >= 0 && s < 10) ? "0" : "", s);
    return buffer;
}

void Timer::OnCreate() { hud::Own(*this, label); }

// Keeps the handle for OnDisable, so hiding and showing the timer replaces the running warning
// instead of adding a second one.
void Timer::OnEnable() { warning_ = StartRoutine(WarningRoutine()); }

void Timer::OnDisable() { StopRoutine(warning_); }

void Timer::OnUpdate() {
    // The clamp matters because the format floors downwards: -0.5 would give minute -1 and second
    // 59, shown as "-1:59".
    if (const SessionAssistant* session = SessionAssistant::main())
        Show(label, *this, ToTimerFormat(std::max(0.0f, session->timeLeft())));
}

engine::Routine Timer::WarningRoutine() {
    co_await engine::Wait::NextFrame();
    while (!SessionAssistant::main() || SessionAssistant::main()->timeLeft() > 10) co_await engine::Wait::Seconds(0.1);
    // Here a missing session ends the routine, while the wait above sits it out. The time is read
    // again before each beep: entered at 9.95 and falling by one a second, it beeps ten times, the
    // last near 0.95.
    while (SessionAssistant::main() && SessionAssistant::main()->timeLeft() > 0) {
        AudioAssistant::Shot("TimeWarrning");
        co_await engine::Wait::Seconds(1);
    }
}

// ---- Per-frame session labels ----

void MoveCounter::OnCreate() { hud::Own(*this, label); }

void MoveCounter::OnUpdate() {
    if (const SessionAssistant* session = SessionAssistant::main())
        Show(label, *this, std::to_string(session->movesCount()));
}

void SugarCounter::OnCreate() { hud::Own(*this, label); }

void SugarCounter::OnUpdate() {
    if (const SessionAssistant* session = SessionAssistant::main())
        Show(label, *this, std::to_string(session->targetSugarDropsCount()));
}

void ScoreCounter::OnCreate() { hud::Own(*this, label); }

void ScoreCounter::OnEnable() {
    // Starts level with the real score, so showing the label again does not replay the climb from
    // an old value.
    if (const SessionAssistant* session = SessionAssistant::main()) current = session->score();
}

void ScoreCounter::OnUpdate() {
    const SessionAssistant* session = SessionAssistant::main();
    if (!session) return;
    target = session->score();
    // CountToward returns a whole number, so the cast cuts off no fraction. From 100 toward 200 at
    // speed 1 and a frame of 0.016 s the step is 1.6, and 101.6 rounds up to 102. A frame time of
    // 0 leaves the count where it is.
    current = static_cast<int>(hud::CountToward(static_cast<float>(current), static_cast<float>(target),
                                                updateSpeed * time().deltaTime()));
    Show(label, *this, std::to_string(current));
}

// ---- Board counters ----

void BoardPieceCounter::OnCreate() { hud::Own(*this, label); }

void BoardPieceCounter::OnEnable() {
    // Discards what remains of the interval from the last showing, so the Recount below passes its
    // time test at once.
    lastUpdate = kLongAgo;
    Recount();
}

void BoardPieceCounter::OnUpdate() { Recount(); }

void BoardPieceCounter::Recount() {
    // Real time keeps running at game speed 0, so counts still refresh while the game is paused.
    const float now = time().realtimeSinceStartup();
    if (now - lastUpdate < kCountInterval) return;
    lastUpdate = now;
    count = CountPieces();
    Show(label, *this, std::to_string(count));
}

int JellyCounter::CountPieces() const { return CountOnBoard<Jelly>(scene()); }

// Block alone: branches and weeds share its base but are not blocks.
int BlockCounter::CountPieces() const { return CountOnBoard<Block>(scene()); }

// ---- Labels of the current level, set each time shown ----

void TargetScoreCounter::OnCreate() { hud::Own(*this, label); }

void TargetScoreCounter::OnEnable() {
    if (const LevelProfile* level = LevelProfile::main()) Show(label, *this, std::to_string(level->firstStarScore));
}

void LevelCounter::OnCreate() { hud::Own(*this, label); }

void LevelCounter::OnEnable() {
    const LevelProfile* level = LevelProfile::main();
    Show(label, *this, level ? "Level " + std::to_string(level->level) : std::string());
}

void BestScoreCounter::OnCreate() { hud::Own(*this, text); }

void BestScoreCounter::OnEnable() {
    const LevelProfile* level = LevelProfile::main();
    Show(text, *this, level ? std::to_string(hud::BestScore(level->level)) : std::string());
}

void TargetDescriptionDisplay::OnCreate() { hud::Own(*this, text); }

void TargetDescriptionDisplay::OnEnable() {
    const LevelProfile* level = LevelProfile::main();
    if (!level) {
        Show(text, *this, "");
        return;
    }
    // The goal and the limit are built separately and joined at the end, for example "Clear all
    // the jelly. You have 1 move." or, for 90 seconds, "Clear all the jelly. You have 01:30."
    std::string goal;
    switch (level->target) {
        case FieldTarget::Score:
            goal = "Score " + std::to_string(level->firstStarScore) + " points.";
            break;
        case FieldTarget::Jelly: goal = "Clear all the jelly."; break;
        case FieldTarget::Block: goal = "Break all the blocks."; break;
        // The colours are dealt when the board is built; the goal on the play screen shows them.
        case FieldTarget::Color: goal = "Clear as many pieces of each colour as the goal shows."; break;
        case FieldTarget::SugarDrop: goal = "Bring all the sweets down."; break;
    }
    std::string limit;
    switch (level->limitation) {
        case Limitation::Time:
            limit = "You have " + Timer::ToTimerFormat(static_cast<float>(level->duraction)) + ".";
            break;
        case Limitation::Moves:
            limit = "You have " + std::to_string(level->moveCount) + (level->moveCount == 1 ? " move." : " moves.");
            break;
    }
    Show(text, *this, goal + " " + limit);
}
