#pragma once
#include <string>
#include <string_view>

namespace engine {

// A sound by name; the backend maps names to its sounds. The empty name is no clip.
using AudioClip = std::string;

// Where the game's sounds go: the headless backend records them, a real
// backend mixes them. Two channels: one-shot effects, which may overlap, and
// one music channel that loops its clip while it plays.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // One effect at a volume from 0 to 1. `effect` is the name the game asked
    // for when `clip` is one of several variants of it; recorders keep both.
    virtual void PlayEffect(std::string_view clip, float volume, std::string_view effect) = 0;
    void PlayEffect(std::string_view clip, float volume) { PlayEffect(clip, volume, clip); }

    // Changing the clip of a playing channel goes on with the new clip from its
    // start; no clip stops the channel.
    virtual void SetMusicClip(std::string_view clip) = 0;
    virtual const AudioClip& musicClip() const = 0;
    virtual void SetMusicVolume(float volume) = 0;  // clamped to 0..1
    virtual float musicVolume() const = 0;
    // Starts the clip from its start; with no clip nothing plays.
    virtual void PlayMusic() = 0;
    virtual void StopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
};

}  // namespace engine
