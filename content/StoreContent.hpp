#pragma once
#include <vector>

namespace engine {
class Scene;
}

// One coin pack of the coin store: its price in whole dollars and the coins it gives.
struct CoinPack {
    int dollars = 0;
    int coins = 0;
};

// The packs the store sells unless it is given others.
std::vector<CoinPack> DefaultCoinPacks();

struct CoinStoreOptions {
    // Orders go to the embedded sandbox: the store says, in small print, that no
    // real money is taken.
    bool sandbox = false;
    // Shown two a row in the order given; at most six (three rows) fit.
    std::vector<CoinPack> packs = DefaultCoinPacks();
};

// Puts the coin store and the payment screens into the scene, on a canvas of
// their own above every page ("PaymentUI"): the coin store, the purchase panel,
// the card form with its expiry picker, the waiting overlay, the panel shown
// while the payment page is open (with its close button "btn_close") and the
// failure panel. Each covers the whole screen and takes every press behind its
// card. One object "PaymentCtrl" carries the purchase and card controllers with
// every link set. Adds a "Coins" button ("CoinStoreButton") to the Store screen
// and makes that screen's coin counter open the store too.
//
// Call it after the menus are built (it looks for the Store screen then). A
// pack that is not a positive price and a positive number of coins is left out
// with an error naming it.
void BuildCoinStore(engine::Scene& scene, const CoinStoreOptions& options);
