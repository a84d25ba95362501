#include "content/BonusBanner.hpp"

#include "content/UiKit.hpp"
#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "session/BonusBanner.hpp"

using engine::AnimatedProperty;

namespace {

// A popup's overshooting pop (back-out), a little livelier for a cheer, and a
// light veil so the title reads over bursting bombs.
engine::SharedClip PopClip(const std::string& name) {
    engine::AnimationClip pop{name, 0.3f, engine::WrapMode::Once, {}};
    pop.Curve(AnimatedProperty::LocalScaleX, {{0, 0.6f}, {0.18f, 1.1f}, {0.3f, 1}}, engine::CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::LocalScaleY, {{0, 0.6f}, {0.18f, 1.1f}, {0.3f, 1}}, engine::CurveInterpolation::Smooth)
        .Curve(AnimatedProperty::ColorA, {{0, 0}, {0.2f, 0.2f}});
    return engine::ShareClip(std::move(pop));
}

}  // namespace

BonusBanner& BuildBonusBanner(engine::Scene& scene, engine::GameObject& playScreen) {
    engine::GameObject& root = scene.CreateObject("BonusBanner", &playScreen);
    // Hidden before its components join, so nothing of it shows or takes a tap before the bonus.
    root.SetActive(false);
    // The popups' veil, clear until the clip darkens it a little; it takes every tap.
    kit::Dim(root);
    root.GetComponent<engine::ImageGraphic>()->color.a = 0;
    auto& banner = root.AddComponent<BonusBanner>();
    auto& animation = root.AddComponent<engine::Animation>();
    animation.AddClip(PopClip(banner.popClip));
    auto& tap = root.AddComponent<engine::Button>();
    kit::OnClick(tap, [&banner] { banner.Tap(); });

    engine::GameObject& ribbon =
        kit::Node(scene, root, "Ribbon", kit::Centre({0, 380}, {780, 190}));
    kit::Picture(ribbon, "PanelHeader", kit::colour::kViolet, true);
    engine::Text& title = kit::Label(scene, ribbon, "Title", "Bonus!", kit::kTitle, kit::colour::kGold,
                                     kit::Centre({0, 8}, {740, 150}));
    title.shadow = kit::colour::kShadow;
    title.shadowOffset = {0, -5};
    kit::Label(scene, root, "Hint", "Tap to skip", kit::kSmall, kit::colour::kWhite, kit::Centre({0, 250}, {600, 60}),
               false)
        .shadow = kit::colour::kShadow;
    return banner;
}
