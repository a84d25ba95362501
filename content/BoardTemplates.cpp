#include "content/BoardTemplates.hpp"

#include <array>
#include <cstdint>
#include <functional>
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
#include "pieces/ParticleEffect.hpp"
#include "pieces/ScoreBubble.hpp"
#include "pieces/SetSortingLayer.hpp"
#include "pieces/SimpleChip.hpp"
#include "pieces/StoneChip.hpp"
#include "pieces/SugarChip.hpp"
#include "pieces/Weed.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Physics2D.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::Color;
using engine::CurveInterpolation;
using engine::GameObject;
using engine::ParticleBurst;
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
    const auto smooth = CurveInterpolation::Smooth;
    clip.Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.4f, 1.15f}, {0.8f, 1}}, smooth)
        .Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.4f, 1.15f}, {0.8f, 1}}, smooth)
        .Curve(AnimatedProperty::ColorA, {{0, 1}, {0.4f, 0.7f}, {0.8f, 1}}, smooth);
    return engine::ShareClip(std::move(clip));
}

// A bomb going off: it swells (and turns) through its fuse, then pops to
// nothing as its blast strikes. Each ends before the blast's after-wait is
// over, so the bomb never lingers past its own routine.
SharedClip BumpClip(const char* name, float fuse, float turn) {
    const float end = fuse + 0.05f;
    const auto smooth = CurveInterpolation::Smooth;
    AnimationClip clip{name, end, engine::WrapMode::Once, {}};
    const std::vector<engine::Keyframe> swell{{0, 1}, {fuse * 0.3f, 1.12f}, {fuse * 0.6f, 1.05f}, {fuse, 1.35f}, {end, 0}};
    clip.Curve(AnimatedProperty::LocalScaleX, swell, smooth)
        .Curve(AnimatedProperty::LocalScaleY, swell, smooth)
        .Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {fuse, turn}, {end, turn * 1.2f}}, smooth)
        .Curve(AnimatedProperty::ColorA, {{0, 1}, {fuse, 1}, {end, 0}});
    return engine::ShareClip(std::move(clip));
}

// A piece of any kind: the shared parts, then the kind component.
template <class Kind>
void Piece(GameObject& o, std::string picture, int id, int powerId, const SharedClip& flashing,
           const SharedClip& bump = nullptr) {
    // The picture carries the piece's colour; the sprite's colour is a tint over it.
    Sprite(o, std::move(picture), "Chips");
    Chip& chip = o.AddComponent<Chip>();
    chip.id = id;
    chip.powerId = powerId;
    o.AddComponent<Kind>();
    o.AddComponent<ChipAnimationEvent>();
    auto& animation = o.AddComponent<engine::Animation>();
    animation.AddClip(flashing);
    if (bump) animation.AddClip(bump);
    o.AddComponent<engine::CircleCollider2D>().radius = 0.32f;
}

template <class Kind>
void AddColouredSet(std::vector<Item>& items, const char* prefix, int powerId, const SharedClip& flashing,
                    const SharedClip& bump = nullptr) {
    for (int id = 0; id < 6; ++id) {
        const std::string name = prefix + FieldAssistant::chipTypes[static_cast<size_t>(id)];
        items.push_back({{name, [name, id, powerId, flashing, bump](GameObject& o) {
                              Piece<Kind>(o, name, id, powerId, flashing, bump);
                          }},
                         "Chips"});
    }
}

constexpr Color Hex(uint32_t rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255, static_cast<float>((rgb >> 8) & 0xff) / 255,
            static_cast<float>(rgb & 0xff) / 255, alpha};
}

// A one-shot particle effect: `look` shapes its burst; the effect puts the
// burst into its layer and removes the object once the last particle is gone.
Item Effect(std::string name, int order, std::function<void(ParticleBurst&)> look) {
    return {{std::move(name),
             [order, look = std::move(look)](GameObject& o) {
                 look(o.AddComponent<ParticleBurst>());
                 auto& effect = o.AddComponent<ParticleEffect>();
                 effect.sortingLayer = "Effects";
                 effect.sortingOrder = order;
             }},
            "Effects"};
}

// Broken bits that tumble and fall: shards, ice, leaves, drops.
void Debris(ParticleBurst& b, Color from, Color to, int count, float speed, float lifetime, float gravity) {
    b.duration = 0.05f;
    b.startLifetime = lifetime;
    b.lifetimeVariation = 0.35f;
    b.count = count;
    b.startSpeed = speed;
    b.speedVariation = 0.55f;
    b.startSize = 0.15f;
    b.endSize = 0.06f;
    b.aspect = 0.6f;
    b.gravity = gravity;
    b.spin = 480;
    b.color = from;
    b.endColor = to;
}

// Light and base stops of the pieces' colours, for their shards.
constexpr std::array<std::pair<Color, Color>, 6> kShardColours{{
    {Hex(0xFF9AA6), Hex(0xE8283C)},  // red
    {Hex(0x9CF0A8), Hex(0x2DBE4E)},  // green
    {Hex(0x9CC8FF), Hex(0x2F7CF6)},  // blue
    {Hex(0xFFF0A0), Hex(0xFFC928)},  // yellow
    {Hex(0xD8B8FF), Hex(0x9B4DFF)},  // purple
    {Hex(0xFFD0A0), Hex(0xFF8A1F)},  // orange
}};

// A cleared piece: shards of its colour, and a few sparkles in front of them.
void AddPieceCrushes(std::vector<Item>& items) {
    for (size_t id = 0; id < 6; ++id) {
        const auto [light, base] = kShardColours[id];
        items.push_back({{"SimpleChipCrush" + FieldAssistant::chipTypes[id],
                          [light, base](GameObject& o) {
                              auto& shards = o.AddComponent<ParticleBurst>();
                              Debris(shards, light, Color(base.r, base.g, base.b, 0), 12, 2.8f, 0.5f, 7);
                              auto& effect = o.AddComponent<ParticleEffect>();
                              effect.sortingOrder = 1;
                              // The sparkles die with the shards' object, so they must not outlive them.
                              GameObject& sparkle = o.scene().CreateObject("Sparkle", &o);
                              auto& glints = sparkle.AddComponent<ParticleBurst>();
                              glints.duration = 0.05f;
                              glints.startLifetime = 0.35f;
                              glints.count = 6;
                              glints.startSpeed = 1.2f;
                              glints.speedVariation = 0.6f;
                              glints.startSize = 0.24f;
                              glints.endSize = 0.0f;
                              glints.spin = 360;
                              glints.picture = "Star";
                              glints.additive = true;
                              glints.color = Color(1, 1, 1, 0.9f);
                              glints.endColor = Color(light.r, light.g, light.b, 0);
                              auto& layer = sparkle.AddComponent<SetSortingLayer>();
                              layer.type = SortingLayerType::Particle;
                              layer.sortingLayerName = "Effects";
                              layer.sortingOrder = 2;
                          }},
                         "Effects"});
    }
}

void AddObstacleCrushes(std::vector<Item>& items) {
    // Ice chips of a breaking block.
    items.push_back(Effect("BlockCrush", 1, [](ParticleBurst& b) {
        Debris(b, Hex(0xF2FAFF, 0.95f), Hex(0x9CC8FF, 0), 12, 2.6f, 0.55f, 8);
        b.aspect = 0.5f;
    }));
    // Leaves of a broken branch flutter down slowly.
    items.push_back(Effect("BranchCrush", 1, [](ParticleBurst& b) {
        Debris(b, Hex(0x6FCF4A), Hex(0x2E7D32, 0), 10, 1.8f, 0.9f, 2.5f);
        b.startSize = 0.14f;
        b.endSize = 0.1f;
        b.aspect = 0.45f;
        b.spin = 300;
    }));
    // Moss and leaves of a weed, also the puff where a weed grows.
    items.push_back(Effect("WeedCrush", 1, [](ParticleBurst& b) {
        Debris(b, Hex(0x3F8F3A), Hex(0x1E4D1E, 0), 12, 1.6f, 0.7f, 4);
        b.aspect = 0.7f;
    }));
    // Pink drops splash up and fall back.
    items.push_back(Effect("JellyCrush", 0, [](ParticleBurst& b) {
        Debris(b, Hex(0xFF6FB5, 0.9f), Hex(0xFFB0D6, 0), 10, 2.0f, 0.5f, 7);
        b.direction = 90;
        b.spreadAngle = 150;
        b.aspect = 0.8f;
        b.spin = 0;
        b.alignToFlight = true;
    }));
    // A cloud of stone dust that spreads and thins out.
    items.push_back(Effect("StoneCrush", 1, [](ParticleBurst& b) {
        b.duration = 0.05f;
        b.startLifetime = 0.7f;
        b.lifetimeVariation = 0.4f;
        b.count = 14;
        b.startSpeed = 1.0f;
        b.speedVariation = 0.7f;
        b.startSize = 0.1f;
        b.endSize = 0.24f;
        b.gravity = 0.6f;
        b.spin = 90;
        b.color = Hex(0xB8B4AE, 0.8f);
        b.endColor = Hex(0x8C8780, 0);
    }));
}

// A blast: a short glowing burst whose colours add to the board under it.
void Glow(ParticleBurst& b, int count, float speed, float lifetime, float size, Color from, Color to) {
    b.duration = 0.05f;
    b.startLifetime = lifetime;
    b.count = count;
    b.startSpeed = speed;
    b.startSize = size;
    b.endSize = size * 0.3f;
    b.additive = true;
    b.color = from;
    b.endColor = to;
}

void AddBombBlasts(std::vector<Item>& items) {
    // A ring that races out over the eight neighbours.
    items.push_back(Effect("SimpleBombBlast", 3, [](ParticleBurst& b) {
        Glow(b, 28, 4.5f, 0.35f, 0.14f, Hex(0xFFF4D0), Hex(0xFF8A1F, 0));
        b.duration = 0.02f;
        b.arms = 28;  // one particle per arm: evenly round the circle
        b.spreadAngle = 4;
    }));
    // Four jets along the row and the column.
    items.push_back(Effect("CrossBombBlast", 3, [](ParticleBurst& b) {
        Glow(b, 32, 11, 0.4f, 0.08f, Hex(0xFFFFFF), Hex(0x9CC8FF, 0));
        b.duration = 0.08f;
        b.arms = 4;
        b.direction = 0;
        b.spreadAngle = 6;
        b.speedVariation = 0.6f;
        b.aspect = 3.5f;
        b.alignToFlight = true;
    }));
    // Stars spinning out from the colour bomb as it strikes.
    items.push_back(Effect("ColorBombBlast", 3, [](ParticleBurst& b) {
        Glow(b, 20, 3, 0.6f, 0.24f, Hex(0xFFFFFF), Hex(0xD8B8FF, 0));
        b.lifetimeVariation = 0.3f;
        b.speedVariation = 0.4f;
        b.spin = 360;
        b.picture = "Star";
    }));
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
                              ColorMixEffect& effect = MixEffectPiece<ColorMixEffect>(o, "ColorBombRed", nullptr);
                              effect.targetBomb = bomb;
                              // Each colour bomb it spreads takes a while of its own to aim and
                              // clear its colour, so two colour bombs keep a brisk pace.
                              if (bomb == Powerup::ColorBomb) effect.pace = {0.02f, 0.05f, 0.02f, 0.05f};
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
    // The exit's arrow is drawn over the pieces, at half a cell, on the cell's lower edge.
    items.push_back({{"SugarDrop",
                      [](GameObject& o) {
                          Sprite(o, "SugarDrop", "Chips", 6);
                          o.transform().SetLocalScale({0.5f, 0.5f, 1});
                      }},
                     "Board"});
    items.push_back({{"TeleportIn", [](GameObject& o) { Sprite(o, "TeleportIn", "Board", 3); }}, "Board"});
    items.push_back({{"TeleportOut", [](GameObject& o) { Sprite(o, "TeleportOut", "Board", 3); }}, "Board"});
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
    // A hit block shakes and squashes, as if it cracked.
    AnimationClip shake{"BlockCrush", 0.25f, engine::WrapMode::Once, {}};
    shake.Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {0.05f, 7}, {0.12f, -6}, {0.19f, 3}, {0.25f, 0}})
        .Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.06f, 1.08f}, {0.14f, 0.95f}, {0.25f, 1}})
        .Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.06f, 0.9f}, {0.14f, 1.04f}, {0.25f, 1}});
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
    // Each bump is as long as the bomb's fuse and a short pop.
    AddColouredSet<CrossBomb>(items, "CrossBomb", 1, flashing, BumpClip("CrossBump", 0.3f, 0));
    AddColouredSet<SimpleBomb>(items, "SimpleBomb", 2, flashing, BumpClip("SimpleBump", 0.1f, 12));
    AddColouredSet<ColorBomb>(items, "ColorBomb", 3, flashing, BumpClip("ColorBump", 0.3f, 200));

    // A stone swells a little, then shrinks to nothing with a quarter turn.
    AnimationClip shrink{"Minimizing", 0.3f, engine::WrapMode::Once, {}};
    const std::vector<engine::Keyframe> shrinking{{0, 1}, {0.06f, 1.1f}, {0.3f, 0}};
    shrink.Curve(AnimatedProperty::LocalScaleX, shrinking, CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalScaleY, shrinking, CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {0.3f, 90}})
        .Curve(AnimatedProperty::ColorA, {{0, 1}, {0.15f, 1}, {0.3f, 0}});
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

    // The bolt's strength is its scale x: the fade thins and dims it to nothing.
    AnimationClip fade{"LightningFadeOut", 0.2f, engine::WrapMode::Once, {}};
    fade.Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.2f, 0}});
    items.push_back({{"Lightning",
                      [fade = engine::ShareClip(std::move(fade))](GameObject& o) {
                          auto& line = o.AddComponent<engine::LineRenderer>();
                          // The glow: about a third of a cell wide (a cell is 0.7), under a bright core.
                          line.startWidth = line.endWidth = 0.22f;
                          o.AddComponent<engine::Animation>().AddClip(fade);
                          auto& bolt = o.AddComponent<Lightning>();
                          bolt.sortingLayer = "Effects";
                          bolt.sortingOrder = 4;
                      }},
                     "Effects"});
    // The label rises about a cell from where the piece stood, pops in, and fades
    // as it shrinks a little; the clip's end is the bubble's end. It moves a child,
    // since a clip sets local values and the bubble itself is placed at the piece.
    AnimationClip rise{"ScoreBubble", 0.8f, engine::WrapMode::Once, {}};
    const std::vector<engine::Keyframe> size{{0, 0.5f}, {0.12f, 1.15f}, {0.25f, 1}, {0.6f, 1}, {0.8f, 0.7f}};
    rise.Curve(AnimatedProperty::LocalPositionY, {{0, 0}, {0.8f, 0.6f}}, CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalScaleX, size, CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalScaleY, size, CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::ColorA, {{0, 1}, {0.55f, 1}, {0.8f, 0}}, CurveInterpolation::Smooth);
    items.push_back({{"ScoreBubble",
                      [rise = engine::ShareClip(std::move(rise))](GameObject& o) {
                          GameObject& label = o.scene().CreateObject("Label", &o);
                          auto& text = label.AddComponent<engine::TextRenderer>();
                          text.SetSortingLayer("Foreground");
                          text.sortingOrder = 5;
                          text.fontSize = 0.34f;
                          auto& animation = label.AddComponent<engine::Animation>();
                          animation.AddClip(rise);
                          animation.startClip = "ScoreBubble";
                          o.AddComponent<ScoreBubble>().text = &text;
                      }},
                     "Effects"});
    AddPieceCrushes(items);
    AddObstacleCrushes(items);
    AddBombBlasts(items);
    AddMixEffects(items);
    return items;
}
