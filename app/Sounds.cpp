#include "app/Sounds.hpp"

#include <cstdlib>

#include "content/AudioContent.hpp"
#include "platform/sdl/LoopCache.hpp"
#include "platform/sdl/SdlAudio.hpp"

std::string SoundFontPath() {
    const char* path = std::getenv("TESSAROO_SOUNDFONT");
    return path && *path ? path : "/usr/share/sounds/sf2/TimGM6mb.sf2";
}

// The bank is composed on the audio's worker too: the first frame waits for nothing.
// What is rendered is kept in the user's cache folder, so later starts skip the soundfont.
void LoadGameSounds(engine::SdlAudio& audio) {
    audio.Load([soundFont = SoundFontPath(), cache = engine::loop_cache::DefaultFolder()] {
        return GameSoundBank(soundFont, cache);
    });
}
