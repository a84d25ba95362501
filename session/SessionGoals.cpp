// The goal routines of a session, the end of a level with its bonus bombs and
// saved progress, and the spreading of weeds.
#include <algorithm>
#include <cmath>
#include <string>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "menus/LevelButton.hpp"
#include "menus/UIServer.hpp"
#include "pieces/Block.hpp"
#include "pieces/Bombs.hpp"
#include "pieces/Jelly.hpp"
#include "pieces/Weed.hpp"
#include "platform/DebugPanel.hpp"
#include "platform/Preferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/WaitFor.hpp"
#include "session/AudioAssistant.hpp"
#include "session/FieldCamera.hpp"
#include "session/SessionAssistant.hpp"

namespace {
const LevelProfile& Profile() {
    static const LevelProfile defaults;
    return LevelProfile::main ? *LevelProfile::main : defaults;
}
}  // namespace

engine::Routine SessionAssistant::ScoreSession() {
    reachedTheTarget = false;
    while (!outOfLimit && score < Profile().thirdStarScore) {
        co_await WaitForRest(1.0);
        if (score >= Profile().firstStarScore) reachedTheTarget = true;
    }
    targetRoutineIsOver = true;
}

engine::Routine SessionAssistant::JellyOrBlockSession(bool jelly) {
    auto anyLeft = [this, jelly] {
        return jelly ? scene().FindObjectOfType<Jelly>() != nullptr : scene().FindObjectOfType<Block>() != nullptr;
    };
    reachedTheTarget = false;
    while (!outOfLimit && anyLeft()) co_await WaitForRest(1.0);
    if (!anyLeft()) reachedTheTarget = true;
    targetRoutineIsOver = true;
}

engine::Routine SessionAssistant::JellySession() { return JellyOrBlockSession(true); }
engine::Routine SessionAssistant::BlockSession() { return JellyOrBlockSession(false); }

engine::Routine SessionAssistant::ColorSession() {
    const LevelProfile& level = Profile();
    for (size_t i = 0; i < level.countOfEachTargetCount.size() && i < colorMask.size(); ++i) {
        const int c = colorMask[i];
        if (c >= 0 && c < 6) countOfEachTargetCount[static_cast<size_t>(c)] = level.countOfEachTargetCount[i];
    }
    reachedTheTarget = false;
    bool noMoreColorTargets = false;
    while (!outOfLimit && !noMoreColorTargets) {
        noMoreColorTargets = std::none_of(countOfEachTargetCount.begin(), countOfEachTargetCount.end(),
                                          [](int left) { return left > 0; });
        if (noMoreColorTargets) reachedTheTarget = true;
        co_await WaitForRest(1.0);
    }
    targetRoutineIsOver = true;
}

engine::Routine SessionAssistant::SugarDropSession() {
    const LevelProfile& level = Profile();
    targetSugarDropsCount = level.targetSugarDropsCount;
    int sugarTaskCount = level.targetSugarDropsCount;
    float resource = 0;
    reachedTheTarget = false;
    while (sugarTaskCount > 0) {
        if (level.limitation == Limitation::Time)
            resource = level.duraction > 0 ? timeLeft / static_cast<float>(level.duraction) : 0.0f;
        else
            resource = level.moveCount > 0 ? static_cast<float>(movesCount) / static_cast<float>(level.moveCount) : 0.0f;
        if (resource <= static_cast<float>(sugarTaskCount) * 0.6f / static_cast<float>(level.targetSugarDropsCount) + 0.4f) {
            --sugarTaskCount;
            ++creatingSugarTask;
        }
        co_await WaitForRest(1.0);
    }
    while (targetSugarDropsCount > 0) co_await WaitForRest(1.0);
    reachedTheTarget = true;
    targetRoutineIsOver = true;
}

engine::Routine SessionAssistant::BaseSession() {
    while (!limitationRoutineIsOver && !targetRoutineIsOver) {
        engine::DebugPanel::Log("IsPlaying", "Session", true);
        co_await engine::Wait::NextFrame();
    }
    engine::DebugPanel::Log("IsPlaying", "Session", false);
    if (reachedTheTarget) {
        co_await BurnLastMovesToPowerups();
        co_await WaitForRest(1.0);
        if (FieldCamera::main) co_await FieldCamera::main->HideFieldRoutine();
        FieldAssistant::main->RemoveField();
        ShowWinPopup();
    } else {
        if (FieldCamera::main) co_await FieldCamera::main->HideFieldRoutine();
        FieldAssistant::main->RemoveField();
        ShowLosePopup();
    }
}

engine::Routine SessionAssistant::BurnLastMovesToPowerups() {
    co_await CollapseAllPowerups();
    int newBombs = 0;
    if (sessionLimitation_ == Limitation::Moves)
        newBombs = movesCount;
    else if (sessionLimitation_ == Limitation::Time)
        newBombs = static_cast<int>(std::ceil(timeLeft));
    while (newBombs > 0) {
        for (int count = std::min(newBombs, 6); count > 0; --count) {
            --newBombs;
            --movesCount;
            timeLeft -= 1.0f;
            const Powerup kind = engine::Random::Range(0, 2) == 0 ? Powerup::SimpleBomb : Powerup::CrossBomb;
            FieldAssistant::main->AddPowerup(kind);
            co_await engine::Wait::Seconds(0.1);
        }
        co_await engine::Wait::Seconds(0.5);
        co_await CollapseAllPowerups();
    }
}

engine::Routine SessionAssistant::CollapseAllPowerups() {
    co_await WaitForRest(0.1);
    std::vector<Chip*> list = FindPowerups();
    while (!list.empty()) {
        EventCounter();
        Chip* pick = list[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
        pick->DestroyChip();
        co_await WaitForRest(0.1);
        list = FindPowerups();
    }
    co_await WaitForRest(0.1);
}

std::vector<Chip*> SessionAssistant::FindPowerups() const {
    std::vector<Chip*> found;
    auto collect = [&](const auto& kinds) {
        for (const ChipKind* kind : kinds)
            if (Chip* c = kind->chip.get(); c && !c->destroing && !c->gameObject().IsDestroying()) found.push_back(c);
    };
    collect(scene().FindObjectsOfType<ColorBomb>());
    collect(scene().FindObjectsOfType<CrossBomb>());
    collect(scene().FindObjectsOfType<SimpleBomb>());
    return found;
}

void SessionAssistant::ShowWinPopup() {
    AudioAssistant::Shot("YouWin");
    if (AudioAssistant::main) AudioAssistant::main->PlayMusic("Menu");
    isPlaying = false;
    if (engine::Services::main) {
        engine::Preferences& store = engine::Services::main->Prefs();
        const std::string key = "Best_Score_" + std::to_string(sessionLevel_);
        if (store.GetInt(key, 0) < score) store.SetInt(key, score);
        store.SetInt("Complete_" + std::to_string(sessionLevel_), 1);
        store.Save();
    }
    if (FieldCamera::main) FieldCamera::main->HideField();
    if (UIServer::main)
        UIServer::main->ShowPage(LevelButton::all.count(sessionLevel_ + 1) ? "YouWin" : "LastYouWin");
}

void SessionAssistant::ShowLosePopup() {
    AudioAssistant::Shot("YouLose");
    if (AudioAssistant::main) AudioAssistant::main->PlayMusic("Menu");
    isPlaying = false;
    if (FieldCamera::main) FieldCamera::main->HideField();
    if (UIServer::main) UIServer::main->ShowPage("YouLose");
}

engine::Routine SessionAssistant::IllnessRoutine() {
    int c = swapEvent;
    Weed::lastSwapWithCrush = swapEvent;
    co_await engine::Wait::Seconds(1.0);
    while (!Weed::all.empty()) {
        co_await engine::WaitFor([this, &c] { return swapEvent > c && swapEvent > Weed::lastSwapWithCrush; }, 1.0);
        co_await WaitForRest(0.3);
        Weed::Grow();
        c = swapEvent;
    }
}
