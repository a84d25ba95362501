/*
 * Forwards lookup, claim and release of the purse to the scene instance kept for CoinPurse.
 */
#include "pieces/CoinPurse.hpp"

#include "platform/SceneInstance.hpp"

CoinPurse* CoinPurse::main() { return engine::SceneInstance<CoinPurse>::get(); }
void CoinPurse::Claim(CoinPurse* it) { engine::SceneInstance<CoinPurse>::Claim(it); }
void CoinPurse::Release(const CoinPurse* it) { engine::SceneInstance<CoinPurse>::Release(it); }
