#pragma once
#include <string>

namespace engine {
class SdlAudio;
}

// The soundfont the game's sounds are rendered from: $TESSAROO_SOUNDFONT, else
// Debian's TimGM6mb.
std::string SoundFontPath();

// Hands the game's sounds to the window's audio; they load on a thread of their
// own, so this returns at once. Rendered sounds are kept in $XDG_CACHE_HOME/tessaroo
// (else ~/.cache/tessaroo) and read from there at later starts.
void LoadGameSounds(engine::SdlAudio& audio);
