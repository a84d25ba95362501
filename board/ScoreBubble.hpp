#pragma once
#include <array>

#include "board/Colours.hpp"
#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"

namespace engine {
class Animation;
class TextRenderer;
class Transform;
}  // namespace engine

// The points a piece earned, shown where it stood in a lighter shade of its
// colour. The bubble lives as long as its animation plays.
class ScoreBubble : public engine::Component {
public:
    // Lighter than the pieces' own colours, so the number reads over them.
    static const std::array<engine::Color, kColourCount> colors;

    engine::Ref<engine::TextRenderer> text;  // the label, linked by the template
    engine::Ref<engine::Animation> animationc;
    int colorID = 0;
    int score = 0;

    // A new bubble of `score` points in the colour of id at the transform's position.
    static void Bubbling(int score, const engine::Transform& trans, int id);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
};
