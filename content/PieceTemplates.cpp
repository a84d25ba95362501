#include <string>
#include <utility>
#include <vector>

#include "board/Chip.hpp"
#include "board/ChipAnimationEvent.hpp"
#include "board/Colours.hpp"
#include "board/FieldAssistant.hpp"
#include "content/TemplateFamilies.hpp"
#include "pieces/Bombs.hpp"
#include "pieces/SimpleChip.hpp"
#include "pieces/StoneChip.hpp"
#include "pieces/SugarChip.hpp"
#include "platform/Animation.hpp"
#include "platform/Physics2D.hpp"

using engine::AnimatedProperty;
using engine::AnimationClip;
using engine::CurveInterpolation;
using engine::GameObject;
using engine::SharedClip;

namespace board_templates {

namespace {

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

// A stone swells a little, then shrinks to nothing with a quarter turn.
SharedClip MinimizingClip() {
    AnimationClip shrink{"Minimizing", 0.3f, engine::WrapMode::Once, {}};
    const std::vector<engine::Keyframe> shrinking{{0, 1}, {0.06f, 1.1f}, {0.3f, 0}};
    shrink.Curve(AnimatedProperty::LocalScaleX, shrinking, CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalScaleY, shrinking, CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {0.3f, 90}})
        .Curve(AnimatedProperty::ColorA, {{0, 1}, {0.15f, 1}, {0.3f, 0}});
    return engine::ShareClip(std::move(shrink));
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
    for (int id = 0; id < kColourCount; ++id) {
        const std::string name = prefix + FieldAssistant::chipTypes[static_cast<size_t>(id)];
        items.push_back({{name, [name, id, powerId, flashing, bump](GameObject& o) {
                              Piece<Kind>(o, name, id, powerId, flashing, bump);
                          }},
                         "Chips"});
    }
}

}  // namespace

void AddPieceTemplates(std::vector<Item>& items) {
    const SharedClip flashing = FlashingClip();
    AddColouredSet<SimpleChip>(items, "SimpleChip", 0, flashing);
    // Bomb power ids follow the level data's powerup codes: 1 cross, 2 simple, 3 colour.
    // Each bump is as long as the bomb's fuse and a short pop.
    AddColouredSet<CrossBomb>(items, "CrossBomb", 1, flashing, BumpClip("CrossBump", 0.3f, 0));
    AddColouredSet<SimpleBomb>(items, "SimpleBomb", 2, flashing, BumpClip("SimpleBump", 0.1f, 12));
    AddColouredSet<ColorBomb>(items, "ColorBomb", 3, flashing, BumpClip("ColorBump", 0.3f, 200));

    items.push_back({{"Stone",
                      [flashing, shrink = MinimizingClip()](GameObject& o) {
                          Piece<StoneChip>(o, "Stone", -1, 0, flashing);
                          o.GetComponent<engine::Animation>()->AddClip(shrink);
                      }},
                     "Chips"});
    items.push_back({{"Sugar",
                      [flashing](GameObject& o) {
                          Piece<SugarChip>(o, "Sugar", -2, 0, flashing);
                          o.GetComponent<Chip>()->KeepUntilExit();
                      }},
                     "Chips"});
}

}  // namespace board_templates
