#pragma once

// Where the coins a piece pays go: the shop's balance (menus/Shop answers).
class CoinPurse {
public:
    // The scene's purse on this thread; null without one. Only the purse claims it.
    static CoinPurse* main();
    static void Claim(CoinPurse* it);
    static void Release(const CoinPurse* it);

    virtual void AddCoin(int count) = 0;

protected:
    ~CoinPurse() = default;
};
