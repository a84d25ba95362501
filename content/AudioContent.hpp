#pragma once
#include <string>

#include "platform/Audio.hpp"

class AudioAssistant;

// The scene's sound settings: the clips of each effect and the two music
// tracks, by clip name. Call right after adding the AudioAssistant.
void SetUpAudio(AudioAssistant& audio);

// The sounds behind those clip names: every effect of SoundEffects and both
// tracks of Music, as the audio backend renders them from `soundFont`, keeping
// what it rendered in `cacheFolder` (none: rendered at every start).
engine::SoundBank GameSoundBank(std::string soundFont, std::string cacheFolder = {});
