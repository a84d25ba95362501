#pragma once
#include <string_view>

// The named one-shot sounds of the board and the pieces; the game's audio
// (session/AudioAssistant) plays them.
class BoardSounds {
public:
    // The scene's player on this thread; null without one. Only the player claims it.
    static BoardSounds* main();
    static void Claim(BoardSounds* it);
    static void Release(const BoardSounds* it);

    // Plays one effect by name; nothing without a player.
    static void Shot(std::string_view clip);

    virtual void PlayShot(std::string_view clip) = 0;

protected:
    ~BoardSounds() = default;
};
