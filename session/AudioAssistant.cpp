#include "session/AudioAssistant.hpp"

#include <algorithm>

#include "platform/Preferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "session/MuteIcon.hpp"

thread_local std::map<std::string, const std::vector<engine::AudioClip>*, std::less<>> AudioAssistant::data;
thread_local std::vector<std::string> AudioAssistant::mixBuffer;
thread_local float AudioAssistant::mixBufferClearDelay = 0.05f;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] {
                              AudioAssistant::data.clear();
                              AudioAssistant::mixBuffer.clear();
                              AudioAssistant::mixBufferClearDelay = 0.05f;
                          }),
                          true);

// A window that ends within this much counts as ended: three steps of 1/60 s
// sum to a hair under 0.05 s in double, and the window should be three frames, not four.
constexpr double kWindowSlack = 1e-6;
}  // namespace

void AudioAssistant::FillData() {
    data.clear();
    data.emplace("ChipHit", &chipHit);
    data.emplace("ChipCrush", &chipCrush);
    data.emplace("BombCrush", &bombCrush);
    data.emplace("CrossBombCrush", &crossBombCrush);
    data.emplace("ColorBombCrush", &colorBombCrush);
    data.emplace("SwapSuccess", &swapSuccess);
    data.emplace("SwapFailed", &swapFailed);
    data.emplace("CreateBomb", &createBomb);
    data.emplace("CreateCrossBomb", &createCrossBomb);
    data.emplace("CreateColorBomb", &createColorBomb);
    data.emplace("TimeWarrning", &timeWarrning);
    data.emplace("YouWin", &youWin);
    data.emplace("YouLose", &youLose);
    data.emplace("Buy", &buy);
}

engine::Preferences* AudioAssistant::Store() {
    return engine::Services::main() ? &engine::Services::main()->Prefs() : nullptr;
}

engine::AudioOutput* AudioAssistant::Output() const {
    if (output) return output;
    return engine::Services::main() ? engine::Services::main()->audio : nullptr;
}

void AudioAssistant::OnCreate() {
    engine::SceneInstance<AudioAssistant>::Claim(this);
    BoardSounds::Claim(this);
    FillData();
    if (engine::Preferences* store = Store()) mute = store->GetInt("Mute") == 1;
    if (MuteIcon* icon = scene().FindObjectOfType<MuteIcon>()) icon->UpdateIcon();
}

// Here rather than at creation alone: hiding the object ends its routines, and
// a window that is never cleared would silence every effect after its first play.
void AudioAssistant::OnEnable() {
    if (!mixRoutine_.IsRunning() && gameObject().activeInHierarchy()) mixRoutine_ = StartRoutine(MixBufferRoutine());
}

void AudioAssistant::OnDestroy() {
    BoardSounds::Release(this);
    if (main() != this) return;
    engine::SceneInstance<AudioAssistant>::Reset();
    // The table points into this instance's clip arrays.
    data.clear();
    mixBuffer.clear();
}

void AudioAssistant::Shot(std::string_view clip) {
    if (!main()) return;
    auto entry = data.find(clip);
    if (entry == data.end()) return;
    if (std::find(mixBuffer.begin(), mixBuffer.end(), clip) != mixBuffer.end()) return;
    const std::vector<engine::AudioClip>& clips = *entry->second;
    if (clips.empty()) return;
    mixBuffer.push_back(entry->first);
    engine::AudioOutput* out = main()->Output();
    if (!out) return;
    // One clip needs no draw; drawing anyway would shift every later random pick of the board.
    const size_t pick = clips.size() == 1 ? 0 : static_cast<size_t>(engine::Random::Range(0, static_cast<int>(clips.size())));
    // The player's effects switch ("Effects" 0 is off). Checked after the pick, so the game's
    // random draws are the same with effects on or off.
    if (const engine::Preferences* store = Store(); store && store->GetInt("Effects", 1) == 0) return;
    out->PlayEffect(clips[pick], 1.0f, entry->first);
}

void AudioAssistant::PlayMusic(std::string_view track) {
    std::string name(track);  // `track` may be a view of currentTrack itself
    engine::AudioClip to;
    if (name == "Menu") to = menuMusic;
    else if (name == "Field") to = fieldMusic;
    if (!name.empty()) currentTrack = std::move(name);
    StartRoutine(CrossFade(std::move(to)));
}

engine::Routine AudioAssistant::CrossFade(engine::AudioClip to) {
    float level = 1;
    engine::AudioOutput* out = Output();
    if (out && !out->musicClip().empty()) {
        while (level > 0) {
            if ((out = Output())) out->SetMusicVolume(level * musicVolume);
            level -= time().unscaledDeltaTime();
            co_await engine::Wait::NextFrame();
        }
    }
    out = Output();
    if (!out) co_return;
    out->SetMusicClip(to);
    if (to.empty() || mute) {
        out->StopMusic();
        co_return;
    }
    level = 0;
    if (!out->isMusicPlaying()) out->PlayMusic();
    while (level < 1) {
        if ((out = Output())) out->SetMusicVolume(level * musicVolume);
        level += time().unscaledDeltaTime();
        co_await engine::Wait::NextFrame();
    }
    if ((out = Output())) out->SetMusicVolume(musicVolume);
}

void AudioAssistant::MuteButton() {
    mute = !mute;
    if (engine::Preferences* store = Store()) {
        store->SetInt("Mute", mute ? 1 : 0);
        store->Save();
    }
    PlayMusic(mute ? std::string_view{} : std::string_view{currentTrack});
}

engine::Routine AudioAssistant::MixBufferRoutine() {
    double elapsed = 0;
    for (;;) {
        elapsed += time().unscaledDeltaTimePrecise();
        co_await engine::Wait::NextFrame();
        if (elapsed + kWindowSlack >= mixBufferClearDelay) {
            mixBuffer.clear();
            elapsed = 0;
        }
    }
}
