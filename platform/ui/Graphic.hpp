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
    // False for a picture drawn in its own colours: `color` is then only what
    // a missing picture is drawn in, and its alpha; the state's tint (pressed,
    // disabled) still applies.
    bool tintPicture = true;
    // Nine-slice borders as fractions of the picture (left, bottom, right,
    // top), 0 for none. The corners keep the picture's proportions, drawn as
    // if the picture were scaled to the rectangle's shorter side; the edges
    // stretch along one axis and the middle along both, so rounded corners
    // do not stretch on a long button.
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
        bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
    };
    Border slice;
    // Drawn in the picture's own proportions, as large as it takes to cover the
    // whole rectangle, cut to it: a backdrop that fills any screen shape unstretched.
    bool cover = false;
    // Mirrored left to right: a neighbour of the same picture that meets it without a seam.
    bool flipX = false;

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

    // A drop shadow drawn under the text (alpha 0: none), moved by
    // shadowOffset canvas units; light labels on bright buttons need it.
    Color shadow{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2 shadowOffset{0.0f, -3.0f};
    // Breaks at spaces into lines that fit the rectangle's width, centred
    // on its middle as a block; lineSpacing in font sizes.
    bool wrap = false;
    float lineSpacing = 1.2f;

    Text() { raycastTarget = false; }
};

}  // namespace engine
