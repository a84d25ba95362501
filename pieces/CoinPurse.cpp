#include "pieces/CoinPurse.hpp"

#include "platform/Scene.hpp"
#include "platform/SceneInstance.hpp"

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { engine::SceneInstance<CoinPurse>::Reset(); }), true);
}  // namespace

CoinPurse* CoinPurse::main() { return engine::SceneInstance<CoinPurse>::get(); }
void CoinPurse::Claim(CoinPurse* it) { engine::SceneInstance<CoinPurse>::Claim(it); }
void CoinPurse::Release(const CoinPurse* it) { engine::SceneInstance<CoinPurse>::Release(it); }
