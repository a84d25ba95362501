#include <array>
#include <string>
#include <utility>
#include <vector>

#include "board/FieldAssistant.hpp"
#include "board/Colours.hpp"
#include "content/TemplateFamilies.hpp"
#include "pieces/Lightning.hpp"
#include "board/ParticleEffect.hpp"
#include "board/ScoreBubble.hpp"
#include "pieces/SetSortingLayer.hpp"
#include "platform/Animation.hpp"
#include "platform/Scene.hpp"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::Color;
using engine::CurveInterpolation;
using engine::GameObject;
using engine::ParticleBurst;

namespace board_templates {

namespace {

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
constexpr std::array<std::pair<Color, Color>, kColourCount> kShardColours{{
    {Hex(0xFF9AA6), Hex(0xE8283C)},  // red
    {Hex(0x9CF0A8), Hex(0x2DBE4E)},  // green
    {Hex(0x9CC8FF), Hex(0x2F7CF6)},  // blue
    {Hex(0xFFF0A0), Hex(0xFFC928)},  // yellow
    {Hex(0xD8B8FF), Hex(0x9B4DFF)},  // purple
    {Hex(0xFFD0A0), Hex(0xFF8A1F)},  // orange
}};

// A cleared piece: shards of its colour, and a few sparkles in front of them.
void AddPieceCrushTemplates(std::vector<Item>& items) {
    for (size_t id = 0; id < kShardColours.size(); ++id) {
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

void AddObstacleCrushTemplates(std::vector<Item>& items) {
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

}  // namespace

void AddPlayEffectTemplates(std::vector<Item>& items) {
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
}

void AddCrushTemplates(std::vector<Item>& items) {
    AddPieceCrushTemplates(items);
    AddObstacleCrushTemplates(items);
}

void AddBlastTemplates(std::vector<Item>& items) {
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

}  // namespace board_templates
