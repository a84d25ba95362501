#pragma once

namespace engine {
class Scene;
}
struct AdUnitConfig;

// The "AdmobManager" object: the manager, with the banner, interstitial,
// rewarded and app-open placements on child objects, each given its unit ids
// from `units` before it wakes (each picks its unit as it is created). Every
// scene builds one; only the first manager of the run stays.
void BuildAds(engine::Scene& scene, const AdUnitConfig& units);
