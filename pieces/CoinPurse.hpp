#pragma once
#include "platform/SceneInstance.hpp"

// Where the coins a piece pays go: the shop's balance (menus/Shop answers).
class CoinPurse {
public:
    // The scene's purse on this thread; null without one. Only the purse claims it.
    static CoinPurse* main() { return engine::SceneInstance<CoinPurse>::get(); }
    static void Claim(CoinPurse* it) { engine::SceneInstance<CoinPurse>::Claim(it); }
    static void Release(const CoinPurse* it) { engine::SceneInstance<CoinPurse>::Release(it); }

    virtual void AddCoin(int count) = 0;

protected:
    ~CoinPurse() = default;
};
