#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ads/AdUnitConfig.hpp"
#include "board/LevelProfile.hpp"
#include "content/StoreContent.hpp"
#include "payments/PaymentConfig.hpp"

namespace engine {
class Scene;
}

// The game's one scene, as the window, the headless runner and the tests all
// use it: every manager, the board's catalogue, the field camera, sound, the
// pages with their panels, the shop, and one level button per level in map
// order. Give the scene its engine::Services first (preferences, audio, input).
//
// With a payment service, the coin store and the purchase screens join it (their
// controller gets the service's settings); the ad placements always do.
struct GameSceneOptions {
    std::optional<PaymentConfig> payment;
    CoinStoreOptions coinStore;
    AdUnitConfig ads;
    // Where saved progress lives, as the settings page names it; empty: the default folder.
    std::string dataFolder;
};
void BuildGameScene(engine::Scene& scene, const std::vector<LevelProfile>& levels,
                    const GameSceneOptions& options = {});
