#pragma once
#include <string_view>

#include "platform/SceneInstance.hpp"

// The named one-shot sounds of the board and the pieces; the game's audio
// (session/AudioAssistant) plays them.
class BoardSounds {
public:
    // The scene's player on this thread; null without one. Only the player claims it.
    static BoardSounds* main() { return engine::SceneInstance<BoardSounds>::get(); }
    static void Claim(BoardSounds* it) { engine::SceneInstance<BoardSounds>::Claim(it); }
    static void Release(const BoardSounds* it) { engine::SceneInstance<BoardSounds>::Release(it); }

    // Plays one effect by name; nothing without a player.
    static void Shot(std::string_view clip);

    virtual void PlayShot(std::string_view clip) = 0;

protected:
    ~BoardSounds() = default;
};
