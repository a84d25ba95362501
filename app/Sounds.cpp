#include "app/Sounds.hpp"

#include <cstdlib>

#include "content/AudioContent.hpp"
#include "platform/sdl/SdlAudio.hpp"

std::string SoundFontPath() {
    const char* path = std::getenv("TESSAROO_SOUNDFONT");
    return path && *path ? path : "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

// The bank is composed on the audio's worker too: the first frame waits for nothing.
void LoadGameSounds(engine::SdlAudio& audio) {
    audio.Load([soundFont = SoundFontPath()] { return GameSoundBank(soundFont); });
}
