#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/BoardSounds.hpp"
#include "platform/Audio.hpp"
#include "platform/Component.hpp"
#include "platform/SceneInstance.hpp"

namespace engine {
class Preferences;
}

// The game's sounds: named one-shot effects, each a list of interchangeable
// clips, and two music tracks with a cross-fade. A name played within the
// current mix window is not played again, so a cascade that clears twenty
// pieces in one frame makes one crush sound, not twenty. The mute switch
// silences the music only and is kept in the preference store under "Mute".
class AudioAssistant : public engine::Component, public BoardSounds {
public:
    // The scene's instance on this thread (platform/SceneInstance.hpp).
    static AudioAssistant* main() { return engine::SceneInstance<AudioAssistant>::get(); }

    // Effect name -> the clip array of the single instance. The arrays are
    // read when an effect plays, so clips set right after creation count.
    static thread_local std::map<std::string, const std::vector<engine::AudioClip>*, std::less<>> data;
    // Names played in the current window; never longer than `data`.
    static thread_local std::vector<std::string> mixBuffer;
    // Seconds of real time.
    static thread_local float mixBufferClearDelay;

    // Overrides the scene's audio service when set.
    engine::AudioOutput* output = nullptr;

    float musicVolume = 1;
    engine::AudioClip menuMusic;
    engine::AudioClip fieldMusic;
    std::vector<engine::AudioClip> chipHit, chipCrush, swapSuccess, swapFailed, bombCrush, crossBombCrush,
        colorBombCrush, createBomb, createCrossBomb, createColorBomb, timeWarrning, youWin, youLose, buy;
    bool mute = false;
    std::string currentTrack;

    // Plays one effect by name; unknown names, names already in the window and
    // effects without clips are ignored, as is any call without an AudioAssistant.
    static void Shot(std::string_view clip);
    void PlayShot(std::string_view clip) override { Shot(clip); }
    // "Menu" or "Field"; any other name fades the music out and stops it.
    void PlayMusic(std::string_view track);
    // Fades the current clip out (about 1 s of real time) and `to` in (another second).
    engine::Routine CrossFade(engine::AudioClip to);
    void MuteButton();
    engine::Routine MixBufferRoutine();

    engine::AudioOutput* Output() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    static engine::Preferences* Store();
    void FillData();

    engine::RoutineHandle mixRoutine_;
};
