#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace engine {

// Something a backend draws in its object's RectTransform. Only graphics with
// raycastTarget set are found by the pointer ray cast, so a decoration over a
// button does not swallow its presses.
class Graphic : public Component {
public:
    Color color{1.0f};
    bool raycastTarget = true;
    // Set by a control's state (pressed, disabled): the colour it is drawn
    // with is color * stateTint, moved by stateOffset canvas units.
    Color stateTint{1.0f};
    Vector2 stateOffset{0.0f};

    Color drawnColor() const { return color * stateTint; }
};

// A picture (by the content's picture id) stretched over the rectangle;
// named apart from engine::Image, the pixels a picture id stands for. A
// bar shows a part of it: fillAmount in [0, 1] of the width (or height),
// growing from the left (or the bottom).
class ImageGraphic : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical };

    std::string picture;
    FillMethod fillMethod = FillMethod::None;

    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount) { fillAmount_ = amount < 0 ? 0 : (amount > 1 ? 1 : amount); }

private:
    float fillAmount_ = 1;
};

// A text label in the rectangle.
class Text : public Graphic {
public:
    enum class Align { Left, Center, Right };

    std::string text;
    float fontSize = 44;
    bool bold = true;
    Align alignment = Align::Center;

    Text() { raycastTarget = false; }
};

}  // namespace engine
