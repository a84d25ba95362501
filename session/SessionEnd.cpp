// The end of a level: its bonus bombs, saved progress and popups; and the
// spreading of weeds. The goal routines are in SessionGoals.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "board/Chip.hpp"
#include "board/Colours.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Jelly.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "pieces/Block.hpp"
#include "pieces/Bombs.hpp"
#include "pieces/Weed.hpp"
#include "platform/DebugPanel.hpp"
#include "platform/Log.hpp"
#include "platform/Preferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/Time.hpp"
#include "platform/WaitFor.hpp"
#include "session/AudioAssistant.hpp"
#include "session/BonusBanner.hpp"
#include "session/FieldCamera.hpp"
#include "session/PlayMenus.hpp"
#include "session/SessionAssistant.hpp"

engine::Routine SessionAssistant::BaseSession() {
    // Each ends by setting its flag (EndLimit, EndGoal), and a
    // board no shuffle can save ends the limit's.
    if (limitRoutine_.IsRunning() && goalRoutine_.IsRunning()) {
        engine::DebugPanel::Log("IsPlaying", "Session", true);
        co_await engine::Wait::FirstToEnd(limitRoutine_, goalRoutine_);
    }
    engine::DebugPanel::Log("IsPlaying", "Session", false);
    // The popup comes at once and the camera glides away behind it; the board
    // goes once it is out of sight. A skipped bonus takes the board at once:
    // nothing on it may score after the win is saved.
    bool removeNow = false;
    if (reachedTheTarget()) {
        co_await BurnLastMovesToPowerups();
        removeNow = bonusSkipped_;
        if (removeNow) FieldAssistant::main()->RemoveField();
        ShowWinPopup();
    } else {
        ShowLosePopup();
    }
    if (!removeNow) {
        co_await engine::WaitFor([] { return !FieldCamera::main() || !FieldCamera::main()->gliding(); }, 0.0);
        if (FieldAssistant::main()) FieldAssistant::main()->RemoveField();
    }
}

namespace {
// Marks the bonus running and shows its banner for as long as it lives, so a
// bonus stopped at any wait undoes both.
class BonusShown {
public:
    explicit BonusShown(bool& running) : running_(running) {
        running_ = true;
        BonusBanner::Show();
    }
    ~BonusShown() {
        running_ = false;
        BonusBanner::Hide();
    }
    BonusShown(const BonusShown&) = delete;
    BonusShown& operator=(const BonusShown&) = delete;

private:
    bool& running_;
};

// A wave: as many bombs as the old one-by-one bonus put down at a time.
constexpr int kBombsPerWave = 6;
}  // namespace

void SessionAssistant::SkipBonus() {
    if (bonusRunning_) bonusSkipped_ = true;
}

int SessionAssistant::BombWorth(Powerup kind) const {
    const FieldAssistant* board = FieldAssistant::main();
    const int w = board ? board->width() : 0, h = board ? board->height() : 0;
    const int piece = static_cast<int>(std::lround(scoreC * 0.5f));  // a blast pays half a piece
    switch (kind) {
        case Powerup::SimpleBomb: return 8 * piece;
        case Powerup::CrossBomb: return std::max(0, w - 1 + h - 1) * piece;
        case Powerup::ColorBomb: break;
    }
    return 0;  // a colour bomb's worth depends on the board: see the bonus's settling
}

void SessionAssistant::SetOffEveryBomb() {
    const std::vector<Chip*> bombs = FindPowerups();
    if (bombs.empty()) return;
    EventCounter();
    for (Chip* bomb : bombs)
        if (!bomb->destroing()) bomb->DestroyChip();
}

engine::Routine SessionAssistant::RestDuringBonus(double seconds, double limit) {
    const engine::Time& clock = time();
    const double start = clock.realtimePrecise();
    double restingSince = -1;
    while (!bonusSkipped_ && clock.realtimePrecise() - start < limit) {
        const double now = clock.realtimePrecise();
        if (!CanIWait())
            restingSince = -1;
        else if (restingSince < 0)
            restingSince = now;
        else if (now - restingSince > seconds)
            co_return;
        co_await engine::Wait::NextFrame();
    }
}

engine::Routine SessionAssistant::BurnLastMovesToPowerups() {
    bonusSkipped_ = false;
    BonusShown shown(bonusRunning_);
    const engine::Time& clock = time();
    const double start = clock.realtimePrecise();
    auto over = [&] { return bonusSkipped_ || clock.realtimePrecise() - start >= kBonusSeconds; };
    int newBombs = 0;
    if (sessionLimitation_ == Limitation::Moves)
        newBombs = movesCount();
    else if (sessionLimitation_ == Limitation::Time)
        newBombs = static_cast<int>(std::ceil(timeLeft()));
    auto takeOne = [&] {
        --newBombs;
        SpendMove();
        AddTime(-1.0f);
    };
    while (!over() && (newBombs > 0 || !FindPowerups().empty())) {
        for (int count = std::min(newBombs, kBombsPerWave); count > 0 && !over(); --count) {
            takeOne();
            const Powerup kind = engine::Random::Range(0, 2) == 0 ? Powerup::SimpleBomb : Powerup::CrossBomb;
            FieldAssistant::main()->AddPowerup(kind);
            // Four frames apart: a bomb's sound is never merged with the one before.
            co_await engine::Wait::Seconds(0.06);
        }
        if (bonusSkipped_) break;
        SetOffEveryBomb();
        // The next wave goes down on a refilled board, unless time is up first.
        co_await RestDuringBonus(0.15, std::max(0.0, kBonusSeconds - (clock.realtimePrecise() - start)));
    }
    // The blasts under way still pay; what falls after them is left to lie.
    while (!bonusSkipped_ && matching() > 0) co_await engine::Wait::NextFrame();
    // What is left pays its worth: the bombs still on the board (made by the
    // last cascades, or put down before a tap) and the moves not yet used.
    const int averageWorth = (BombWorth(Powerup::SimpleBomb) + BombWorth(Powerup::CrossBomb) + 1) / 2;
    for (Chip* bomb : FindPowerups()) {
        if (bomb->GetComponent<CrossBomb>()) {
            AddScore(BombWorth(Powerup::CrossBomb));
        } else if (bomb->GetComponent<SimpleBomb>()) {
            AddScore(BombWorth(Powerup::SimpleBomb));
        } else {
            // A colour bomb takes every other piece of its colour, at full weight.
            const FieldAssistant& board = *FieldAssistant::main();
            for (int x = 0; x < board.width(); ++x)
                for (int y = 0; y < board.height(); ++y) {
                    const Slot* cell = board.GetSlot(x, y);
                    const Chip* piece = cell ? cell->GetChip() : nullptr;
                    if (piece && piece != bomb && piece->id == bomb->id) AddScore(scoreC);
                }
        }
    }
    while (newBombs > 0) {
        takeOne();
        AddScore(averageWorth);
    }
}

std::vector<Chip*> SessionAssistant::FindPowerups() const {
    std::vector<Chip*> found;
    auto collect = [&](const auto& kinds) {
        for (const ChipKind* kind : kinds)
            if (Chip* c = kind->chip.get(); c && !c->destroing() && !c->gameObject().IsDestroying()) found.push_back(c);
    };
    collect(scene().FindObjectsOfType<ColorBomb>());
    collect(scene().FindObjectsOfType<CrossBomb>());
    collect(scene().FindObjectsOfType<SimpleBomb>());
    return found;
}

void SessionAssistant::ShowWinPopup() {
    AudioAssistant::Shot("YouWin");
    if (AudioAssistant::main()) AudioAssistant::main()->PlayMusic("Menu");
    SetPlaying(false);
    if (engine::Services::main()) {
        engine::Preferences& store = engine::Services::main()->Prefs();
        // The progress and the coins of a win land together: a best score
        // without its completion leaves the next level locked, a completion
        // without its coins loses them. The shop's own save joins the batch;
        // the win panel's call to EndGame later finds the play already closed.
        engine::PreferenceBatch batch(store);
        const std::string key = "Best_Score_" + std::to_string(sessionLevel_);
        if (store.GetInt(key, 0) < score()) store.SetInt(key, score());
        store.SetInt("Complete_" + std::to_string(sessionLevel_), 1);
        PlayMenus::Get().EndGame();
        if (!batch.Commit())
            engine::Log::Error("Session", "the win of level " + std::to_string(sessionLevel_) +
                                              " could not be saved: neither its progress nor its coins are stored");
        store.Save();
    }
    if (FieldCamera::main()) FieldCamera::main()->HideField();
    PlayMenus& menus = PlayMenus::Get();
    if (menus.HasPages()) menus.ShowPage(menus.HasLevel(sessionLevel_ + 1) ? "YouWin" : "LastYouWin");
}

void SessionAssistant::ShowLosePopup() {
    AudioAssistant::Shot("YouLose");
    if (AudioAssistant::main()) AudioAssistant::main()->PlayMusic("Menu");
    SetPlaying(false);
    if (FieldCamera::main()) FieldCamera::main()->HideField();
    PlayMenus::Get().ShowPage("YouLose");
}

engine::Routine SessionAssistant::IllnessRoutine() {
    int c = swapEvent();
    Weed::lastSwapWithCrush = swapEvent();
    co_await engine::Wait::Seconds(1.0);
    while (!Weed::all.empty()) {
        co_await engine::WaitFor([this, &c] { return swapEvent() > c && swapEvent() > Weed::lastSwapWithCrush; }, 1.0);
        co_await WaitForRest(0.3);
        Weed::Grow();
        c = swapEvent();
    }
}
