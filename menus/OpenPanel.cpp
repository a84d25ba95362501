/*
 * Picks by panel name which Shop update runs on enabling, and none without a Shop.
 */
#include "menus/OpenPanel.hpp"

#include "menus/Shop.hpp"

void OpenPanel::OnEnable() {
    Shop* shop = Shop::Main;
    if (!shop) return;
    if (Name == "Shop")
        shop->UpdateAllIS();
    else if (Name == "Game")
        shop->UpdateAllIG();
    else if (Name == "Win")
        shop->EndGame();
}
