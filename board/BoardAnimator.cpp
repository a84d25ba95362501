#include "board/BoardAnimator.hpp"

#include "platform/Scene.hpp"
#include "platform/SceneInstance.hpp"

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { engine::SceneInstance<BoardAnimator>::Reset(); }), true);
}  // namespace

BoardAnimator* BoardAnimator::main() { return engine::SceneInstance<BoardAnimator>::get(); }
void BoardAnimator::Claim(BoardAnimator* it) { engine::SceneInstance<BoardAnimator>::Claim(it); }
void BoardAnimator::Release(const BoardAnimator* it) { engine::SceneInstance<BoardAnimator>::Release(it); }
