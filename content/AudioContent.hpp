#pragma once
#include <string>

#include "platform/sdl/SoundBank.hpp"

class AudioAssistant;

// The scene's sound settings: the clips of each effect and the two music
// tracks, by clip name. Call right after adding the AudioAssistant.
void SetUpAudio(AudioAssistant& audio);

// The sounds behind those clip names: every effect of SoundEffects and both
// tracks of Music, as the audio backend renders them from `soundFont`.
engine::SoundBank GameSoundBank(std::string soundFont);
