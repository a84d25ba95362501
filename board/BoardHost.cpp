#include "board/BoardHost.hpp"

#include "platform/Scene.hpp"
#include "platform/SceneInstance.hpp"

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { engine::SceneInstance<BoardHost>::Reset(); }), true);
}  // namespace

BoardHost* BoardHost::main() { return engine::SceneInstance<BoardHost>::get(); }
void BoardHost::Claim(BoardHost* it) { engine::SceneInstance<BoardHost>::Claim(it); }
void BoardHost::Release(const BoardHost* it) { engine::SceneInstance<BoardHost>::Release(it); }
