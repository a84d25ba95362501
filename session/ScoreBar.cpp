/*
 * Turns the score and the level's star scores into a sliding bar, notches along it and stars that
 * fill. The third star's score is the common scale: the bar's fill and each notch's share are both
 * divided by it, so they agree. Notches are placed in OnEnable alone, while the bar and the stars
 * follow the score in OnUpdate.
 */
#include "session/ScoreBar.hpp"

#include "board/LevelProfile.hpp"
#include "platform/GameObject.hpp"
#include "platform/Time.hpp"
#include "session/HudShared.hpp"
#include "session/SessionAssistant.hpp"

namespace {

constexpr float kStarCheckInterval = 0.5f;

}  // namespace

int StarScore(const LevelProfile& level, StarType star) {
    switch (star) {
        case StarType::First: return level.firstStarScore;
        case StarType::Second: return level.secondStarScore;
        case StarType::Third: return level.thirdStarScore;
    }
    return 0;
}

// ---- ScoreBar ----

void ScoreBar::OnCreate() { hud::Own(*this, slider); }

// Starting at the session's score keeps a bar shown in mid-play from counting up from an old
// value.
void ScoreBar::OnEnable() {
    if (const SessionAssistant* session = SessionAssistant::main()) current = static_cast<float>(session->score());
    if (const LevelProfile* level = LevelProfile::main()) max = level->thirdStarScore;
}

void ScoreBar::OnUpdate() {
    const SessionAssistant* session = SessionAssistant::main();
    if (!session) return;
    target = static_cast<float>(session->score());
    // The share grows with the frame's length: a frame of 0.03 s passes 0.01.
    current = hud::CountToward(current, target, time().deltaTime() / 3.0f);
    // Without a third-star score there is no scale to fill against; the bar stays empty.
    if (engine::Slider* s = hud::Own(*this, slider)) s->SetValue(max > 0 ? current / static_cast<float>(max) : 0.0f);
}

// ---- ScoreBarNotch ----

void ScoreBarNotch::OnCreate() { hud::Own(*this, rect); }

void ScoreBarNotch::OnEnable() {
    const LevelProfile* level = LevelProfile::main();
    engine::RectTransform* r = hud::Own(*this, rect);
    if (!level || !r) return;
    const engine::RectTransform* bar = r->parentRect();
    const float barWidth = bar ? bar->size().x : 0.0f;
    // A level without a third-star score puts every notch at the start of the bar.
    const float share = level->thirdStarScore > 0
                            ? static_cast<float>(StarScore(*level, star)) / static_cast<float>(level->thirdStarScore)
                            : 0.0f;
    // For a star at 500 of 1000, a bar 400 wide and a notch 20 wide, x is 0.5 * 400 - 10 = 190.
    r->anchoredPosition.x = share * barWidth - 0.5f * r->size().x;
}

// ---- ScoreStar ----

void ScoreStar::OnCreate() { hud::Own(*this, image); }

void ScoreStar::OnEnable() {
    // Zero lets the first look come at once when at least half a second has passed since startup.
    lastUpdate = 0;
    filled = false;
    if (engine::ImageGraphic* i = hud::Own(*this, image)) i->picture = emptyStar;
}

void ScoreStar::OnUpdate() {
    if (filled) return;
    const float now = time().realtimeSinceStartup();
    if (now - lastUpdate < kStarCheckInterval) return;
    // Noted before the checks below, so a look that finds no level or session also waits out the
    // interval.
    lastUpdate = now;
    const LevelProfile* level = LevelProfile::main();
    if (!level) return;
    const int threshold = StarScore(*level, starType);
    int value = 0;
    // While neither routine is over the running score counts, so stars can fill during the play.
    if (fromCurrentScore) {
        const SessionAssistant* session = SessionAssistant::main();
        if (!session) return;
        // Stars are earned by a win: a level lost with a good score (a goal other
        // than the score, unmet) shows none.
        const bool over = session->limitationRoutineIsOver() || session->targetRoutineIsOver();
        if (over && !session->reachedTheTarget()) return;
        value = session->score();
    } else {
        value = hud::BestScore(level->level);
    }
    if (value < threshold) return;
    filled = true;
    if (engine::ImageGraphic* i = hud::Own(*this, image)) i->picture = fullStar;
}
