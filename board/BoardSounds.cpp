#include "board/BoardSounds.hpp"

#include "platform/SceneInstance.hpp"

BoardSounds* BoardSounds::main() { return engine::SceneInstance<BoardSounds>::get(); }
void BoardSounds::Claim(BoardSounds* it) { engine::SceneInstance<BoardSounds>::Claim(it); }
void BoardSounds::Release(const BoardSounds* it) { engine::SceneInstance<BoardSounds>::Release(it); }

void BoardSounds::Shot(std::string_view clip) {
    if (BoardSounds* sounds = main()) sounds->PlayShot(clip);
}
