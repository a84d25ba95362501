#include <cmath>

#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "platform/Time.hpp"
#include "platform/WaitFor.hpp"
#include "session/AudioAssistant.hpp"
#include "session/FieldCamera.hpp"
#include "session/SessionAssistant.hpp"

namespace {
void ShowPage(const char* page) {
    if (UIServer::main) UIServer::main->ShowPage(page);
}
bool PanelClipRunning() { return CPanel::uiAnimation > 0; }
}  // namespace

void SessionAssistant::OnStart() {
    if (AudioAssistant::main) AudioAssistant::main->PlayMusic("Menu");
}

void SessionAssistant::StartSession(FieldTarget sessionType, Limitation limitationType) {
    StopAllRoutines();
    wait = false;
    sessionLevel_ = LevelProfile::main ? LevelProfile::main->level : 0;
    sessionLimitation_ = limitationType;
    sessionTarget_ = sessionType;
    offerDeclined_ = false;
    bonusSkipped_ = false;
    if (AudioAssistant::main) AudioAssistant::main->PlayMusic("Field");
    switch (limitationType) {
        case Limitation::Time: StartRoutine(TimeLimitation()); break;
        case Limitation::Moves: StartRoutine(MovesLimitation()); break;
    }
    switch (sessionType) {
        case FieldTarget::Score: StartRoutine(ScoreSession()); break;
        case FieldTarget::Jelly: StartRoutine(JellySession()); break;
        case FieldTarget::Block: StartRoutine(BlockSession()); break;
        case FieldTarget::Color: StartRoutine(ColorSession()); break;
        case FieldTarget::SugarDrop: StartRoutine(SugarDropSession()); break;
    }
    StartRoutine(BaseSession());
    StartRoutine(ShowingHintRoutine());
    StartRoutine(ShuffleRoutine());
    StartRoutine(FindingSolutionsRoutine());
    StartRoutine(IllnessRoutine());
}

bool SessionAssistant::TakeExtra(int item) {
    Shop* shop = Shop::Main;
    if (!isPlaying || !shop || shop->GetItem(item) <= 0) return false;
    shop->TakeItem(item);
    return true;
}

void SessionAssistant::AddExtraMoves() {
    if (!TakeExtra(1)) return;
    movesCount += 5;
    Continue();
}

void SessionAssistant::AddExtraTime() {
    if (!TakeExtra(0)) return;
    timeLeft += 15.0f;
    Continue();
}

void SessionAssistant::Continue() {
    ShowPage("Field");
    wait = false;
}

void SessionAssistant::EndPlay() {
    StopAllRoutines();
    isPlaying = false;
    wait = false;
    if (FieldAssistant* board = FieldAssistant::main; board && board->slotFolder) {
        board->RemoveField();
        if (FieldCamera::main) FieldCamera::main->HideField();
    }
}

// A restart or a next level from a live session (the pause page, say) ends it
// first: its routines would otherwise run on and end the next play for it.
void SessionAssistant::RestartLevel() {
    if (PanelClipRunning() || !LevelProfile::main) return;
    auto it = LevelButton::all.find(LevelProfile::main->level);
    if (it == LevelButton::all.end()) return;
    EndPlay();
    it->second->LoadLevel();
}

void SessionAssistant::PlayNextLevel() {
    if (PanelClipRunning() || !LevelProfile::main) return;
    auto it = LevelButton::all.find(LevelProfile::main->level + 1);
    if (it == LevelButton::all.end()) return;
    EndPlay();
    it->second->LoadLevel();
}

void SessionAssistant::Quit() {
    if (PanelClipRunning()) return;
    StopAllRoutines();
    StartRoutine(QuitCoroutine());
}

engine::Routine SessionAssistant::QuitCoroutine() {
    isPlaying = false;
    wait = false;
    if (UIServer::main) UIServer::main->HideAll();
    if (FieldCamera::main) co_await FieldCamera::main->HideFieldRoutine();
    if (FieldAssistant::main) FieldAssistant::main->RemoveField();
    ShowPage("LevelList");
    if (AudioAssistant::main) AudioAssistant::main->PlayMusic("Menu");
}

// The limit is spent and the board has rested: unless the goal is met, offer
// more and hold until the player answers. The rest asked for is short, only
// longer than the match loop's own look (0.1 s), so the offer follows the last
// move's cascade closely; a goal that move met is seen here before its goal
// routine's slower look, so no offer flashes before a win. Each poll shows the
// offer again while it is not showing: a switch asked for while a panel clip
// ran, or another page opened over it, must not leave the player at zero with
// nothing to press.
engine::Routine SessionAssistant::OfferMore(std::string page) {
    offerDeclined_ = false;
    co_await WaitForRest(kOfferRestSeconds);
    // Nothing to offer once the goal is met or the level has ended another way
    // (a board no shuffle could save): the offer would cover the level's popup.
    if (reachedTheTarget || GoalMet() || limitationRoutineIsOver || !isPlaying) co_return;
    ShowPage(page.c_str());
    wait = true;
    // The answer is seen in the frame it comes; the offer is looked at again
    // every half second of game time, so a paused game keeps its pause page.
    const engine::Time& clock = time();
    double shownAt = clock.timePrecise();
    while (wait) {
        co_await engine::Wait::NextFrame();
        if (wait && clock.timePrecise() - shownAt >= 0.5) {
            shownAt = clock.timePrecise();
            if (UIServer::main && UIServer::main->currentPage != page) UIServer::main->ShowPage(page);
        }
    }
    // An answer that bought nothing is a "No, thanks": the limit routine ends the level now.
    offerDeclined_ = true;
}

engine::Routine SessionAssistant::MovesLimitation() {
    outOfLimit = false;
    while (movesCount > 0 && !limitationRoutineIsOver) {
        co_await engine::Wait::Seconds(0.1);
        if (movesCount <= 0) co_await OfferMore("NoMoreMoves");
    }
    // A declined offer was made on a board at rest: the level ends without another wait.
    co_await WaitForRest(offerDeclined_ && movesCount <= 0 ? 0.0 : 1.0);
    outOfLimit = true;
    limitationRoutineIsOver = true;
}

engine::Routine SessionAssistant::TimeLimitation() {
    outOfLimit = false;
    while (timeLeft > 0 && !targetRoutineIsOver && !limitationRoutineIsOver) {
        // One tick is a tenth of a second, counted whole: 600 ticks of a 60 s
        // level leave exactly 0, where float subtraction would leave a remainder.
        // Re-reading timeLeft each tick takes in the seconds bought meanwhile.
        const int ticks = static_cast<int>(std::lround(timeLeft * 10.0f)) - 1;
        timeLeft = static_cast<float>(ticks) / 10.0f;
        co_await engine::Wait::Seconds(0.1);
        if (timeLeft <= 0) co_await OfferMore("NoMoreTime");
    }
    co_await WaitForRest(offerDeclined_ && timeLeft <= 0 ? 0.0 : 1.0);
    if (timeLeft <= 0) outOfLimit = true;
    limitationRoutineIsOver = true;
}
