// The limit of a level: the countdown of moves or seconds and the offer of
// more once it is spent.
#include "session/SessionLimit.hpp"

#include <cmath>

#include "platform/Time.hpp"
#include "platform/WaitFor.hpp"
#include "session/PlayMenus.hpp"
#include "session/SessionAssistant.hpp"

namespace {
void ShowPage(const char* page) {
    PlayMenus::Get().ShowPage(page);
}
// Ends once the board has been at rest for more than that many seconds of real time.
engine::Wait::ConditionWait RestOf(const SessionAssistant& session, double seconds) {
    return engine::WaitFor([s = &session] { return s->CanIWait(); }, seconds);
}
}  // namespace

// The limit is spent and the board has rested: unless the goal is met, offer
// more and hold until the player answers. The rest asked for is short, only
// longer than the match loop's own look (0.1 s), so the offer follows the last
// move's cascade closely; a goal that move met is seen here before its goal
// routine's slower look, so no offer flashes before a win. Each poll shows the
// offer again while it is not showing: a switch asked for while a panel clip
// ran, or another page opened over it, must not leave the player at zero with
// nothing to press.
engine::Routine SessionLimit::OfferMore(std::string page) {
    SessionAssistant& s = session_;
    offerDeclined_ = false;
    co_await RestOf(s, kOfferRestSeconds);
    // Nothing to offer once the goal is met or the level has ended another way
    // (a board no shuffle could save): the offer would cover the level's popup.
    if (s.reachedTheTarget() || s.GoalMet() || s.limitationRoutineIsOver() || !s.isPlaying()) co_return;
    ShowPage(page.c_str());
    s.SetWaiting(true);
    // The answer is seen in the frame it comes; the offer is looked at again
    // every half second of game time, so a paused game keeps its pause page.
    const engine::Time& clock = s.time();
    double shownAt = clock.timePrecise();
    while (s.wait()) {
        co_await engine::Wait::NextFrame();
        if (s.wait() && clock.timePrecise() - shownAt >= 0.5) {
            shownAt = clock.timePrecise();
            PlayMenus& menus = PlayMenus::Get();
            if (menus.HasPages() && !menus.PageShown(page)) menus.ShowPage(page);
        }
    }
    // An answer that bought nothing is a "No, thanks": the limit routine ends the level now.
    offerDeclined_ = true;
}

engine::Routine SessionLimit::Moves() {
    SessionAssistant& s = session_;
    s.SetOutOfLimit(false);
    while (s.movesCount() > 0 && !s.limitationRoutineIsOver()) {
        co_await engine::Wait::Seconds(0.1);
        if (s.movesCount() <= 0) co_await OfferMore("NoMoreMoves");
    }
    // A declined offer was made on a board at rest: the level ends without another wait.
    co_await RestOf(s, offerDeclined_ && s.movesCount() <= 0 ? 0.0 : 1.0);
    s.SetOutOfLimit(true);
    s.EndLimit();
}

engine::Routine SessionLimit::Time() {
    SessionAssistant& s = session_;
    s.SetOutOfLimit(false);
    while (s.timeLeft() > 0 && !s.targetRoutineIsOver() && !s.limitationRoutineIsOver()) {
        // One tick is a tenth of a second, counted whole: 600 ticks of a 60 s
        // level leave exactly 0, where float subtraction would leave a remainder.
        // Re-reading timeLeft each tick takes in the seconds bought meanwhile.
        const int ticks = static_cast<int>(std::lround(s.timeLeft() * 10.0f)) - 1;
        s.SetTimeLeft(static_cast<float>(ticks) / 10.0f);
        co_await engine::Wait::Seconds(0.1);
        if (s.timeLeft() <= 0) co_await OfferMore("NoMoreTime");
    }
    co_await RestOf(s, offerDeclined_ && s.timeLeft() <= 0 ? 0.0 : 1.0);
    if (s.timeLeft() <= 0) s.SetOutOfLimit(true);
    s.EndLimit();
}
