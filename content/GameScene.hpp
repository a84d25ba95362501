#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/AdUnitConfig.hpp"
#include "board/LevelProfile.hpp"
#include "content/StoreContent.hpp"
#include "payments/PaymentConfig.hpp"

namespace engine {
class PictureSource;
class Scene;
}  // namespace engine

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
    // Told each page's pictures as the page is about to show (the first page's as the scene
    // is built), so it rasterises them ahead; none: nothing is asked ahead.
    const engine::PictureSource* pictures = nullptr;
};
void BuildGameScene(engine::Scene& scene, const std::vector<LevelProfile>& levels,
                    const GameSceneOptions& options = {});

// Every picture page `page` of the built scene shows: its panels' pictures (shown or
// hidden, and each state a widget swaps its picture for), the world's backdrop and, for
// the pages over the board, the board's usual pieces. Empty for an unknown page.
std::vector<std::string> PagePictures(const engine::Scene& scene, std::string_view page);
