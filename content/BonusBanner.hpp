#pragma once

class BonusBanner;

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

// The "Bonus!" banner over the board of a won level, on the play screen: a
// gold title on the game's ribbon that pops in, with a hint that a tap skips.
// The whole screen takes the tap while it shows. Hidden until the bonus.
BonusBanner& BuildBonusBanner(engine::Scene& scene, engine::GameObject& playScreen);
