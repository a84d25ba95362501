#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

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
struct MusicSound {
    std::string name;
    std::vector<uint8_t> midi;
    std::vector<SynthChannel> channels;
};

// Everything the audio renders at start-up, by clip name.
struct SoundBank {
    std::string soundFont;  // an .sf2 file
    std::vector<EffectSound> effects;
    std::vector<MusicSound> music;
};

}  // namespace engine
