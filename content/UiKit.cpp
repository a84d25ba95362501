/*
 * Builds the game's widgets out of scene objects and engine components. Node and Fill create a
 * child object with a rectangle, Picture and Label add what is drawn on it, and the buttons, cards
 * and plates are combinations of these. Picture leaves presses off, so a builder whose widget must
 * take them turns raycastTarget on afterwards. No state is kept between calls; callers get
 * references to what was made and go on adjusting or filling it.
 */
#include "content/UiKit.hpp"

#include <utility>

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"

using engine::Color;
using engine::GameObject;
using engine::Vector2;

namespace kit {

namespace {

// Buttons, panels and plates keep their rounded corners inside a quarter of
// their shorter side.
const engine::ImageGraphic::Border kQuarter{0.25f, 0.25f, 0.25f, 0.25f};

// The picture is a plain pointer, which stays valid after StyleOf returns because each one points
// at a string literal.
struct Style {
    const char* picture;
    Color fallback;
};

Style StyleOf(ButtonStyle style) {
    switch (style) {
        case ButtonStyle::Go:
            return {"ButtonGreen", colour::kGreen};
        case ButtonStyle::Buy:
            return {"ButtonOrange", colour::kOrange};
        case ButtonStyle::Neutral:
            return {"ButtonBlue", colour::kViolet};
        case ButtonStyle::Leave:
            return {"ButtonPink", colour::kPink};
        case ButtonStyle::Grey:
            return {"ButtonGrey", colour::kGrey};
    }
    // Reached only by a value outside the enum, such as a cast integer, which then looks like
    // Neutral.
    return {"ButtonBlue", colour::kViolet};
}

// The art direction's press: the face sinks 4 units and darkens 10 %; disabled is grey at 60 %.
void Looks(engine::Selectable& control) {
    control.looks.pressed = Color(0.9f, 0.9f, 0.9f, 1);
    // Y grows upward, so the negative offset moves the face down.
    control.looks.pressedOffset = Vector2(0, -4);
    control.looks.disabled = Color(0.6f, 0.6f, 0.6f, 0.6f);
}

}  // namespace

GameObject& Node(engine::Scene& scene, GameObject& parent, std::string name, const Place& place) {
    GameObject& object = scene.CreateObject(std::move(name), &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    // Both anchors are the same point, so sizeDelta below is the widget's own size and does not
    // follow the parent's.
    rect.SetAnchors(place.anchor, place.anchor);
    rect.pivot = place.pivot;
    rect.anchoredPosition = place.position;
    rect.sizeDelta = place.size;
    return object;
}

GameObject& Fill(engine::Scene& scene, GameObject& parent, std::string name, float inset) {
    GameObject& object = scene.CreateObject(std::move(name), &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.Stretch();
    // On a stretched rectangle sizeDelta is added to the parent's size: an inset of 10 gives -20,
    // which takes 10 off each side.
    rect.sizeDelta = {-2 * inset, -2 * inset};
    return object;
}

engine::ImageGraphic& Picture(GameObject& object, std::string picture, Color fallback, bool nineSlice) {
    auto& image = object.AddComponent<engine::ImageGraphic>();
    image.picture = std::move(picture);
    image.color = fallback;
    // The colour is only for the fallback; with tinting on, it would colour the picture too.
    image.tintPicture = false;
    image.raycastTarget = false;
    if (nineSlice) image.slice = kQuarter;
    return image;
}

engine::ImageGraphic& Image(engine::Scene& scene, GameObject& parent, std::string name, std::string picture,
                            Color fallback, const Place& place, bool nineSlice) {
    return Picture(Node(scene, parent, std::move(name), place), std::move(picture), fallback, nineSlice);
}

engine::Text& Label(engine::Scene& scene, GameObject& parent, std::string name, std::string text, float size,
                    Color colour, const Place& place, bool bold) {
    auto& label = Node(scene, parent, std::move(name), place).AddComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = size;
    label.color = colour;
    label.bold = bold;
    return label;
}

engine::Text& Caption(engine::Scene& scene, GameObject& parent, std::string name, std::string text, float size,
                      const Place& place) {
    // Label's bold argument is left at its default, true, which is what makes captions bold.
    engine::Text& label = Label(scene, parent, std::move(name), std::move(text), size, colour::kWhite, place);
    label.shadow = colour::kShadow;
    label.shadowOffset = {0, -3};
    return label;
}

void OnClick(engine::Button& button, std::function<void()> action) {
    // Clearing first lets a button be wired again: without it, a second call would leave both
    // actions running on one press. Listeners added elsewhere go as well.
    button.RemoveAllListeners();
    button.AddListener(std::move(action));
}

engine::Button& TextButton(engine::Scene& scene, GameObject& parent, std::string name, std::string label,
                           ButtonStyle style, const Place& place) {
    const Style look = StyleOf(style);
    GameObject& object = Node(scene, parent, std::move(name), place);
    // Nine-slicing keeps the corners in shape, so one picture serves buttons of different
    // proportions.
    engine::ImageGraphic& face = Picture(object, look.picture, look.fallback, true);
    face.raycastTarget = true;
    auto& button = object.AddComponent<engine::Button>();
    Looks(button);
    // The label rides on the face; the lip at the bottom takes a little height.
    GameObject& text = Fill(scene, object, "Label");
    // Fill has just added the rectangle, so the lookup finds it. The shift lifts the whole label 3
    // units and leaves its size alone.
    text.GetComponent<engine::RectTransform>()->anchoredPosition = {0, 3};
    auto& caption = text.AddComponent<engine::Text>();
    caption.text = std::move(label);
    // A button 150 units high or more gets the 64 font, a lower one 44. Width and text length play
    // no part.
    caption.fontSize = place.size.y >= 150 ? kLarge : kBody;
    caption.shadow = colour::kShadow;
    caption.shadowOffset = {0, -3};
    return button;
}

engine::Button& IconButton(engine::Scene& scene, GameObject& parent, std::string name, std::string icon,
                           const Place& place) {
    GameObject& object = Node(scene, parent, std::move(name), place);
    // The icon is the entire face, so it is not sliced and no label is added; it scales with the
    // size in place.
    engine::ImageGraphic& face = Picture(object, std::move(icon), colour::kViolet);
    face.raycastTarget = true;
    auto& button = object.AddComponent<engine::Button>();
    Looks(button);
    return button;
}

GameObject& Card(engine::Scene& scene, GameObject& parent, std::string name, std::string title, const Place& place) {
    GameObject& card = Node(scene, parent, std::move(name), place);
    Picture(card, "Panel", colour::kCream, true).raycastTarget = true;
    // Hung from the card's top edge and raised 40, so 40 of its 130 units stick out above the card
    // and 90 overlap it. A card 900 wide gets a ribbon of 702.
    GameObject& ribbon = Node(scene, card, "Ribbon", Top({0, 40}, {place.size.x * 0.78f, 130}));
    Picture(ribbon, "PanelHeader", colour::kViolet, true);
    // The title is a child of the ribbon, not of the card. Its width is taken from the card too:
    // 666 on a card 900 wide, which leaves 18 free at each end of the ribbon.
    Caption(scene, ribbon, "Title", std::move(title), kLarge, Centre({0, 4}, {place.size.x * 0.74f, 120}));
    return card;
}

GameObject& Plate(engine::Scene& scene, GameObject& parent, std::string name, const Place& place) {
    GameObject& plate = Node(scene, parent, std::move(name), place);
    // Presses on a plate stop there: nothing behind it takes them.
    Picture(plate, "HudPlate", colour::kPlate, true).raycastTarget = true;
    return plate;
}

void Dim(GameObject& popup) {
    auto* rect = popup.GetComponent<engine::RectTransform>();
    // A popup that already has a rectangle keeps it, and only its layout is changed.
    if (!rect) rect = &popup.AddComponent<engine::RectTransform>();
    // Stretched, so the size set next is added to the parent's: a parent 1080 wide gives 2160, and
    // at 0.8 scale that is 1728, still wider than the screen.
    rect->Stretch();
    // Half the screen again on each side: at the clip's 0.8 scale it still covers.
    rect->sizeDelta = {1080, 1920};
    // Added directly because Picture would turn raycastTarget off, and this backdrop has to take
    // presses.
    auto& dim = popup.AddComponent<engine::ImageGraphic>();
    dim.color = colour::kDim;
}

void Stars(engine::Scene& scene, GameObject& parent, std::string prefix, int count, float size, float spacing) {
    // There is one gap fewer than stars: 3 stars of 100 with spacing 20 are 340 wide. A count of 0
    // makes no stars, since the loop never runs.
    const float width = static_cast<float>(count) * size + static_cast<float>(count - 1) * spacing;
    for (int i = 0; i < count; ++i) {
        // Centres of the stars, measured from the parent's middle. In the same example they fall
        // at -120, 0 and 120, and the middle one is raised by 18.
        const float x = -width / 2 + size / 2 + static_cast<float>(i) * (size + spacing);
        // The middle star stands a little higher, as on a podium.
        const float y = (count == 3 && i == 1) ? size * 0.18f : 0;
        Image(scene, parent, prefix + std::to_string(i), "StarEmpty", colour::kGrey, Centre({x, y}, {size, size}));
    }
}

}  // namespace kit
