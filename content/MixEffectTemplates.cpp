#include <utility>

#include "board/Chip.hpp"
#include "content/TemplateFamilies.hpp"
#include "pieces/AreaMixEffects.hpp"
#include "pieces/ColorMixEffect.hpp"
#include "platform/Animation.hpp"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::GameObject;
using engine::SharedClip;

namespace board_templates {

namespace {

// A combination effect: a piece that never matches or scores (a colour id of
// no colour), without a collider, so it cannot be pressed or swapped.
template <class Effect>
Effect& MixEffectPiece(GameObject& o, const char* picture, const SharedClip& clip) {
    Sprite(o, picture, "Chips", 6);
    o.AddComponent<Chip>().id = -3;
    Effect& effect = o.AddComponent<Effect>();
    if (clip) o.AddComponent<engine::Animation>().AddClip(clip);
    return effect;
}

// The area effects' one clip: a swell and fade that ends, so the effect can go.
SharedClip MixClip() {
    AnimationClip clip{"Mix", 0.5f, engine::WrapMode::Once, {}};
    clip.Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.25f, 2.5f}, {0.5f, 0}})
        .Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.25f, 2.5f}, {0.5f, 0}});
    return engine::ShareClip(std::move(clip));
}

}  // namespace

void AddMixEffectTemplates(std::vector<Item>& items) {
    const SharedClip mix = MixClip();
    items.push_back({{"SimpleSimpleMixEffect",
                      [mix](GameObject& o) { MixEffectPiece<SimpleSimpleMixEffect>(o, "SimpleBombRed", mix); }},
                     "Effects"});
    items.push_back({{"SimpleCrossMixEffect",
                      [mix](GameObject& o) { MixEffectPiece<SimpleCrossMixEffect>(o, "CrossBombRed", mix); }},
                     "Effects"});
    items.push_back({{"CrossCrossMixEffect",
                      [mix](GameObject& o) { MixEffectPiece<CrossCrossMixEffect>(o, "CrossBombRed", mix); }},
                     "Effects"});
    // The colour-any effects play no clip; each spreads the bomb named first in its name.
    const std::pair<const char*, Powerup> spreads[] = {{"SimpleColorMixEffect", Powerup::SimpleBomb},
                                                       {"CrossColorMixEffect", Powerup::CrossBomb},
                                                       {"ColorColorMixEffect", Powerup::ColorBomb}};
    for (const auto& [name, bomb] : spreads)
        items.push_back({{name,
                          [bomb](GameObject& o) {
                              ColorMixEffect& effect = MixEffectPiece<ColorMixEffect>(o, "ColorBombRed", nullptr);
                              effect.targetBomb = bomb;
                              // Each colour bomb it spreads takes a while of its own to aim and
                              // clear its colour, so two colour bombs keep a brisk pace.
                              if (bomb == Powerup::ColorBomb) effect.pace = {0.02f, 0.05f, 0.02f, 0.05f};
                          }},
                         "Effects"});
}

}  // namespace board_templates
