#pragma once

class AudioAssistant;

// The scene's sound settings: the clips of each effect and the two music
// tracks, by the names the backend synthesises. Call right after adding the
// AudioAssistant.
void SetUpAudio(AudioAssistant& audio);
