/*
 * Lets the board builder reach the play through the BoardHost that engine::SceneInstance holds for
 * the scene.
 */
#include "board/BoardHost.hpp"

#include "platform/SceneInstance.hpp"

BoardHost* BoardHost::main() { return engine::SceneInstance<BoardHost>::get(); }
void BoardHost::Claim(BoardHost* it) { engine::SceneInstance<BoardHost>::Claim(it); }
void BoardHost::Release(const BoardHost* it) { engine::SceneInstance<BoardHost>::Release(it); }
