/*
 * Passes a named sound to the scene's player, if any.
 */
#include "board/BoardSounds.hpp"

void BoardSounds::Shot(std::string_view clip) {
    if (BoardSounds* sounds = main()) sounds->PlayShot(clip);
}
