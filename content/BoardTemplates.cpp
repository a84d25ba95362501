#include "content/BoardTemplates.hpp"

#include <string>
#include <utility>

#include "board/Chip.hpp"
#include "board/ChipAnimationEvent.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "board/SlotGravity.hpp"
#include "board/Wall.hpp"
#include "pieces/AreaMixEffects.hpp"
#include "pieces/Block.hpp"
#include "pieces/Bombs.hpp"
#include "pieces/Branch.hpp"
#include "pieces/ColorMixEffect.hpp"
#include "pieces/Jelly.hpp"
#include "pieces/Lightning.hpp"
#include "pieces/SimpleChip.hpp"
#include "pieces/StoneChip.hpp"
#include "pieces/SugarChip.hpp"
#include "pieces/TimedEffect.hpp"
#include "pieces/Weed.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Physics2D.hpp"
#include "platform/Renderers.hpp"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::GameObject;
using engine::SharedClip;
using Item = ContentAssistant::ContentAssistantItem;

namespace {

engine::SpriteRenderer& Sprite(GameObject& o, std::string picture, const char* layer, int order = 0) {
    auto& sprite = o.AddComponent<engine::SpriteRenderer>();
    sprite.sprite = std::move(picture);
    sprite.SetSortingLayer(layer);
    sprite.sortingOrder = order;
    return sprite;
}

// Clips are made once per catalogue and shared by every instance, which keeps
// only its own play state: a new piece copies no curves.

// The hint: the piece pulses while it waits to be swapped.
SharedClip FlashingClip() {
    AnimationClip clip{"Flashing", 0.8f, engine::WrapMode::Loop, {}};
    clip.Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.4f, 1.15f}, {0.8f, 1}})
        .Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.4f, 1.15f}, {0.8f, 1}});
    return engine::ShareClip(std::move(clip));
}

// A piece of any kind: the shared parts, then the kind component.
template <class Kind>
void Piece(GameObject& o, std::string picture, int id, int powerId, const SharedClip& flashing) {
    // The picture carries the piece's colour; the sprite's colour is a tint over it.
    Sprite(o, std::move(picture), "Chips");
    Chip& chip = o.AddComponent<Chip>();
    chip.id = id;
    chip.powerId = powerId;
    o.AddComponent<Kind>();
    o.AddComponent<ChipAnimationEvent>();
    o.AddComponent<engine::Animation>().AddClip(flashing);
    o.AddComponent<engine::CircleCollider2D>().radius = 0.32f;
}

template <class Kind>
void AddColouredSet(std::vector<Item>& items, const char* prefix, int powerId, const SharedClip& flashing) {
    for (int id = 0; id < 6; ++id) {
        const std::string name = prefix + FieldAssistant::chipTypes[static_cast<size_t>(id)];
        items.push_back({{name, [name, id, powerId, flashing](GameObject& o) {
                              Piece<Kind>(o, name, id, powerId, flashing);
                          }},
                         "Chips"});
    }
}

// A one-shot burst that cleans up after itself.
Item Burst(const char* name, engine::Color colour) {
    return {{name,
             [colour](GameObject& o) {
                 auto& burst = o.AddComponent<engine::ParticleBurst>();
                 burst.color = colour;
                 burst.SetSortingLayer("Effects");
                 o.AddComponent<TimedEffect>().lifetime = burst.duration + burst.startLifetime;
             }},
            "Effects"};
}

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

void AddMixEffects(std::vector<Item>& items) {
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
                              MixEffectPiece<ColorMixEffect>(o, "ColorBombRed", nullptr).targetBomb = bomb;
                          }},
                         "Effects"});
}

}  // namespace

std::vector<Item> BoardTemplates() {
    const SharedClip flashing = FlashingClip();
    std::vector<Item> items;
    items.push_back({{"SlotEmpty",
                      [](GameObject& o) {
                          o.AddComponent<Slot>();
                          o.AddComponent<SlotForChip>();
                          o.AddComponent<SlotGravity>();
                          Sprite(o, "SlotEmpty", "Board");
                      }},
                     "Board"});
    items.push_back({{"SugarDrop", [](GameObject& o) { Sprite(o, "SugarDrop", "Board", 1); }}, "Board"});
    items.push_back({{"Wall",
                      [](GameObject& o) {
                          o.AddComponent<Wall>();
                          Sprite(o, "Wall", "Chips", 5);
                      }},
                     "Board"});
    items.push_back({{"Jelly",
                      [](GameObject& o) {
                          Sprite(o, "Jelly1", "Board", 2);
                          // One picture per layer count that level files can ask for (1 to 9).
                          o.AddComponent<Jelly>().sprites = {"Jelly1", "Jelly2", "Jelly3", "Jelly4", "Jelly5",
                                                             "Jelly6", "Jelly7", "Jelly8", "Jelly9"};
                      }},
                     "Obstacles"});
    AnimationClip shake{"BlockCrush", 0.25f, engine::WrapMode::Once, {}};
    shake.Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {0.08f, 8}, {0.17f, -8}, {0.25f, 0}});
    items.push_back({{"Block",
                      [shake = engine::ShareClip(std::move(shake))](GameObject& o) {
                          Sprite(o, "Block1", "Chips", 3);
                          o.AddComponent<Block>().sprites = {"Block1", "Block2", "Block3"};
                          o.AddComponent<engine::Animation>().AddClip(shake);
                      }},
                     "Obstacles"});
    items.push_back({{"Weed",
                      [](GameObject& o) {
                          Sprite(o, "Weed", "Chips", 3);
                          o.AddComponent<Weed>();
                      }},
                     "Obstacles"});
    items.push_back({{"Branch",
                      [](GameObject& o) {
                          Sprite(o, "Branch", "Chips", 4);
                          o.AddComponent<Branch>();
                      }},
                     "Obstacles"});

    AddColouredSet<SimpleChip>(items, "SimpleChip", 0, flashing);
    // Bomb power ids follow the level data's powerup codes: 1 cross, 2 simple, 3 colour.
    AddColouredSet<CrossBomb>(items, "CrossBomb", 1, flashing);
    AddColouredSet<SimpleBomb>(items, "SimpleBomb", 2, flashing);
    AddColouredSet<ColorBomb>(items, "ColorBomb", 3, flashing);

    AnimationClip shrink{"Minimizing", 0.3f, engine::WrapMode::Once, {}};
    shrink.Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.3f, 0}}).Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.3f, 0}});
    items.push_back({{"Stone",
                      [flashing, shrink = engine::ShareClip(std::move(shrink))](GameObject& o) {
                          Piece<StoneChip>(o, "Stone", -1, 0, flashing);
                          o.GetComponent<engine::Animation>()->AddClip(shrink);
                      }},
                     "Chips"});
    items.push_back({{"Sugar",
                      [flashing](GameObject& o) {
                          Piece<SugarChip>(o, "Sugar", -2, 0, flashing);
                          o.GetComponent<Chip>()->destroyable = false;  // leaves only through an exit
                      }},
                     "Chips"});

    AnimationClip fade{"LightningFadeOut", 0.2f, engine::WrapMode::Once, {}};
    fade.Curve(AnimatedProperty::LocalScaleZ, {{0, 1}, {0.2f, 1}});
    items.push_back({{"Lightning",
                      [fade = engine::ShareClip(std::move(fade))](GameObject& o) {
                          auto& line = o.AddComponent<engine::LineRenderer>();
                          line.startWidth = line.endWidth = 0.06f;
                          o.AddComponent<engine::Animation>().AddClip(fade);
                          o.AddComponent<Lightning>();
                      }},
                     "Effects"});
    items.push_back({{"ScoreBubble",
                      [](GameObject& o) {
                          auto& text = o.AddComponent<engine::TextRenderer>();
                          text.SetSortingLayer("Foreground");
                          auto& effect = o.AddComponent<TimedEffect>();
                          effect.lifetime = 0.8f;
                          effect.velocity = {0, 0.6f, 0};
                      }},
                     "Effects"});
    items.push_back(Burst("BlockCrush", {0.8f, 0.6f, 0.4f, 1}));
    items.push_back(Burst("BranchCrush", {0.5f, 0.4f, 0.2f, 1}));
    items.push_back(Burst("WeedCrush", {0.3f, 0.7f, 0.3f, 1}));
    items.push_back(Burst("JellyCrush", {0.9f, 0.5f, 0.8f, 1}));
    items.push_back(Burst("StoneCrush", {0.6f, 0.6f, 0.6f, 1}));
    AddMixEffects(items);
    return items;
}
