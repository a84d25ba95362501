// The session facade: its single instance, the start of a play and the way
// out of it, the extras the offers sell, and the doors to the limit, the match
// loop and the shuffle, each in its own file.
#include "session/SessionAssistant.hpp"

#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "platform/DebugPanel.hpp"
#include "platform/Scene.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/AudioAssistant.hpp"
#include "session/FieldCamera.hpp"
#include "session/MatchResolution.hpp"
#include "session/PlayMenus.hpp"

namespace {

void ShowPage(const char* page) { PlayMenus::Get().ShowPage(page); }
bool PanelClipRunning() { return PlayMenus::Get().PanelClipRunning(); }
}  // namespace

void SessionAssistant::OnStart() {
    if (AudioAssistant::main()) AudioAssistant::main()->PlayMusic("Menu");
}

// Routines of an earlier session stop before any state is set, or its level end would run beside
// the new one. The level number and both kinds are stored because the level end uses them later,
// when the chosen level may have changed.
void SessionAssistant::StartSession(FieldTarget sessionType, Limitation limitationType) {
    StopAllRoutines();
    SetWaiting(false);
    sessionLevel_ = LevelProfile::main() ? LevelProfile::main()->level : 0;
    sessionLimitation_ = limitationType;
    sessionTarget_ = sessionType;
    limit_.Begin();
    bonusSkipped_ = false;
    if (AudioAssistant::main()) AudioAssistant::main()->PlayMusic("Field");
    // The limit and the goal start before BaseSession, which waits on their two handles and goes
    // straight to the result unless both are running.
    switch (limitationType) {
        case Limitation::Time: limitRoutine_ = StartRoutine(TimeLimitation()); break;
        case Limitation::Moves: limitRoutine_ = StartRoutine(MovesLimitation()); break;
    }
    switch (sessionType) {
        case FieldTarget::Score: goalRoutine_ = StartRoutine(ScoreSession()); break;
        case FieldTarget::Jelly: goalRoutine_ = StartRoutine(JellySession()); break;
        case FieldTarget::Block: goalRoutine_ = StartRoutine(BlockSession()); break;
        case FieldTarget::Color: goalRoutine_ = StartRoutine(ColorSession()); break;
        case FieldTarget::SugarDrop: goalRoutine_ = StartRoutine(SugarDropSession()); break;
    }
    StartRoutine(BaseSession());
    StartRoutine(ShowingHintRoutine());
    StartRoutine(ShuffleRoutine());
    StartRoutine(FindingSolutionsRoutine());
    StartRoutine(IllnessRoutine());
}

// The item leaves the shop only after every check has passed, so a refused extra costs nothing. A
// caller must grant the extra when this returns true, since the item is already gone.
bool SessionAssistant::TakeExtra(int item) {
    PlayMenus& shop = PlayMenus::Get();
    if (!isPlaying() || !shop.HasShop() || shop.GetItem(item) <= 0) return false;
    shop.TakeItem(item);
    return true;
}

// The moves are added before Continue clears the waiting flag, so the play resumes with them in
// hand: 0 moves left become 5.
void SessionAssistant::AddExtraMoves() {
    if (!TakeExtra(1)) return;
    AddMoves(5);
    Continue();
}

void SessionAssistant::AddExtraTime() {
    if (!TakeExtra(0)) return;
    AddTime(15.0f);
    Continue();
}

void SessionAssistant::Continue() {
    ShowPage("Field");
    SetWaiting(false);
}

// Ends the play without waiting for the camera, unlike Quit, so that a level can be loaded right
// after it returns. The board and the camera are touched only while a slot folder exists, that is,
// while there is a field to remove.
void SessionAssistant::EndPlay() {
    StopAllRoutines();
    SetPlaying(false);
    SetWaiting(false);
    if (FieldAssistant* board = FieldAssistant::main(); board && board->slotFolder) {
        board->RemoveField();
        if (FieldCamera::main()) FieldCamera::main()->HideField();
    }
}

// A restart or a next level from a live session (the pause page, say) ends it
// first: its routines would otherwise run on and end the next play for it.
void SessionAssistant::RestartLevel() {
    if (PanelClipRunning() || !LevelProfile::main()) return;
    const int level = LevelProfile::main()->level;
    // Asked before EndPlay: without a button for the level LoadLevel does nothing, and the live
    // play would have been torn down with no other to follow.
    if (!PlayMenus::Get().HasLevel(level)) return;
    EndPlay();
    PlayMenus::Get().LoadLevel(level);
}

void SessionAssistant::PlayNextLevel() {
    if (PanelClipRunning() || !LevelProfile::main()) return;
    // On level 7 this asks for level 8; if there is none, the current play is left as it is.
    const int level = LevelProfile::main()->level + 1;
    if (!PlayMenus::Get().HasLevel(level)) return;
    EndPlay();
    PlayMenus::Get().LoadLevel(level);
}

void SessionAssistant::Quit() {
    if (PanelClipRunning()) return;
    // Must come before the start of QuitCoroutine, which would otherwise be stopped along with the
    // rest. It also ends BaseSession, so no win or loss popup follows a quit.
    StopAllRoutines();
    StartRoutine(QuitCoroutine());
}

engine::Routine SessionAssistant::QuitCoroutine() {
    SetPlaying(false);
    SetWaiting(false);
    PlayMenus::Get().HideAll();
    // The board stays until the camera's routine has ended, so it does not vanish while still in
    // view; the level list and its music come after that.
    if (FieldCamera::main()) co_await FieldCamera::main()->HideFieldRoutine();
    if (FieldAssistant::main()) FieldAssistant::main()->RemoveField();
    ShowPage("LevelList");
    if (AudioAssistant::main()) AudioAssistant::main()->PlayMusic("Menu");
}

engine::Routine SessionAssistant::MovesLimitation() { return limit_.Moves(); }
engine::Routine SessionAssistant::TimeLimitation() { return limit_.Time(); }

// Registers this object under each interface the board and the HUD reach it by, and the busy
// counters separately by their address. A claim added here needs its release in OnDestroy, or a
// pointer to a destroyed object stays registered.
void SessionAssistant::OnCreate() {
    engine::SceneInstance<SessionAssistant>::Claim(this);
    SessionState::Claim(this);
    BoardHost::Claim(this);
    BoardBusy::Claim(&busy_);
}

void SessionAssistant::OnUpdate() {
    engine::DebugPanel::Log("Animate", "Session", animate());
    engine::DebugPanel::Log("Matching", "Session", matching());
    engine::DebugPanel::Log("Gravity", "Session", gravity());
    engine::DebugPanel::Log("Sugar Task", "Session", creatingSugarTask());
    engine::DebugPanel::Log("Last Movement ID", "Session", lastMovementId);
    engine::DebugPanel::Log("Event count", "Session", eventCount);
}

void SessionAssistant::OnDestroy() {
    engine::SceneInstance<SessionAssistant>::Release(this);
    SessionState::Release(this);
    BoardHost::Release(this);
    BoardBusy::Release(&busy_);
}

// Needs a live instance, as main() is dereferenced unchecked. The animator's routines end before
// the counters are reset, so none of them carries on over the new board's counts.
void SessionAssistant::Reset() {
    SessionAssistant& s = *main();
    // Without a chosen level the defaults of a fresh profile apply.
    static const LevelProfile defaults;
    const LevelProfile& level = LevelProfile::main() ? *LevelProfile::main() : defaults;
    // The swap and teleport routines move pieces of the board being replaced.
    if (AnimationAssistant::main()) AnimationAssistant::main()->EndBoardRoutines();
    s.busy_.Reset();
    s.Restart(level);
}

void SessionAssistant::BoardBuilt() {
    SetEnabled(true);
    EventCounter();
}


engine::Routine SessionAssistant::FindingSolutionsRoutine() { return MatchLoop(this); }

// The leading :: picks the free function; without it the name would find this member first.
std::vector<Solution> SessionAssistant::FindSolutions() const { return ::FindSolutions(scene()); }

// The event is counted before the shape is resolved, so whatever the clearing sets off belongs to
// the new event. A board must exist.
int SessionAssistant::MatchSolution(const Solution& solution) {
    EventCounter();
    return ResolveSolution(*FieldAssistant::main(), solution);
}

engine::Routine SessionAssistant::ShowingHintRoutine() { return HintWatcher(this); }
engine::Routine SessionAssistant::ShuffleRoutine() { return ShuffleWatcher(this); }

// Other results leave the session as it is. For a hopeless board the flags are set before the
// routine stops, because BaseSession wakes on that stop and then picks the win or the loss by
// whether the target was reached.
void SessionAssistant::ShuffleEnded(ShuffleResult result) {
    if (result != ShuffleResult::Hopeless) return;
    SetOutOfLimit(true);
    EndLimit();
    // The limit ends here, as if spent, so the level end that awaits it goes on.
    StopRoutine(limitRoutine_);
}
