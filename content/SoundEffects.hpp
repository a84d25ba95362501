#pragma once
#include <string>
#include <vector>

#include "content/Music.hpp"

// A burst of filtered noise mixed under an effect's notes: the air of a blast,
// which no instrument of the soundfont gives.
struct NoiseBurst {
    double at = 0;         // seconds from the effect's start
    double seconds = 0.3;  // to silence
    double cutoffHz = 800; // low-pass; lower is darker
    float level = 0.5f;    // before the effect is normalised
};

// One effect as notes on General MIDI instruments, rendered at start-up. Parts
// are written at 60 beats a minute, so a beat is a second.
struct SoundEffect {
    std::string name;  // the clip name the game plays
    double seconds = 0.5;
    float level = 0.7f;  // peak, 1 is full scale
    std::vector<Part> parts;
    std::vector<NoiseBurst> noise;
};

// Every effect the game plays, one per clip name of AudioContent.
const std::vector<SoundEffect>& GameSoundEffects();
