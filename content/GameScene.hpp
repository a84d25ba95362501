#pragma once
#include <vector>

#include "board/LevelProfile.hpp"

namespace engine {
class Scene;
}

// The game's one scene, as the window, the headless runner and the tests all
// use it: every manager, the board's catalogue, the field camera, sound, the
// pages with their panels, the shop, and one level button per level in map
// order. Give the scene its engine::Services first (preferences, audio, input).
void BuildGameScene(engine::Scene& scene, const std::vector<LevelProfile>& levels);
