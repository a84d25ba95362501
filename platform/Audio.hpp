#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// ---- The sounds a real backend renders, as data -------------------------------
// Filtered noise mixed under an effect's notes (seconds, hertz, linear level).
struct NoiseLayer {
    float at = 0;
    float seconds = 0.3f;
    float cutoffHz = 800;
    float level = 0.5f;
};

// One instrument of an effect on a MIDI channel (9 is General MIDI percussion).
struct SynthChannel {
    int channel = 0;
    int program = 0;  // General MIDI, counted from zero
    int volume = 100;
    int pan = 64;
    int reverb = 40;
};

struct SynthNote {
    float at = 0;  // seconds
    float seconds = 0.2f;
    int channel = 0;
    int key = 60;
    int velocity = 100;
};

// An effect as notes rendered through the soundfont, plus noise; normalised
// to `level` peak and faded out at `seconds`.
struct EffectSound {
    std::string name;
    std::vector<SynthChannel> channels;
    std::vector<SynthNote> notes;
    float seconds = 0.5f;
    float level = 0.7f;
    std::vector<NoiseLayer> noise;
};

// A looping music clip as a Standard MIDI File, with the channels and
// programs its parts play, checked against the soundfont before it plays.
// It goes round every `loopSeconds` (0: the file's own length).
struct MusicSound {
    std::string name;
    std::vector<uint8_t> midi;
    std::vector<SynthChannel> channels;
    double loopSeconds = 0;
};

// Everything the audio renders at start-up, by clip name. What is rendered is
// kept in `cacheFolder` (none: rendered again at each start), keyed by the notes
// and the soundfont, so a later start reads it instead of the soundfont.
struct SoundBank {
    std::string soundFont;  // an .sf2 file
    std::vector<EffectSound> effects;
    std::vector<MusicSound> music;
    std::string cacheFolder;
};

}  // namespace engine
