/*
 * Forwards the lookup, claim and release of the board's animator to the slot that
 * engine::SceneInstance keeps for it.
 */
#include "board/BoardAnimator.hpp"

#include "platform/SceneInstance.hpp"

BoardAnimator* BoardAnimator::main() { return engine::SceneInstance<BoardAnimator>::get(); }
void BoardAnimator::Claim(BoardAnimator* it) { engine::SceneInstance<BoardAnimator>::Claim(it); }
void BoardAnimator::Release(const BoardAnimator* it) { engine::SceneInstance<BoardAnimator>::Release(it); }
