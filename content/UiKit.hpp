#pragma once
#include <functional>
#include <string>

#include "platform/Math.hpp"
#include "platform/ui/Graphic.hpp"

namespace engine {
class Button;
class GameObject;
class RectTransform;
class Scene;
}  // namespace engine

// The game's look, shared by every screen: where a widget sits, and the
// panels, buttons, labels and icons in the art direction's palette. Sizes
// and positions are reference units (the 1080 x 1920 portrait canvas).
namespace kit {

namespace colour {
inline const engine::Color kWhite{1, 1, 1, 1};
inline const engine::Color kCream{1.0f, 0.965f, 0.898f, 1};       // #FFF6E5, cards
inline const engine::Color kInk{0.227f, 0.122f, 0.420f, 1};       // #3A1F6B, text on cream
inline const engine::Color kNight{0.106f, 0.078f, 0.251f, 1};     // #1B1440, backdrop
inline const engine::Color kPlate{0.055f, 0.039f, 0.149f, 0.7f};  // #0E0A26 at 70 %, board and HUD plates
inline const engine::Color kGold{1.0f, 0.835f, 0.290f, 1};        // #FFD54A, stars and coins
inline const engine::Color kGreen{0.184f, 0.659f, 0.227f, 1};     // #2FA83A, go
inline const engine::Color kOrange{0.941f, 0.463f, 0.102f, 1};    // #F0761A, buy
inline const engine::Color kViolet{0.486f, 0.302f, 0.851f, 1};    // neutral buttons and icons
inline const engine::Color kPink{0.910f, 0.310f, 0.545f, 1};      // leave, lose
inline const engine::Color kGrey{0.55f, 0.55f, 0.60f, 1};
inline const engine::Color kShadow{0.05f, 0.02f, 0.12f, 0.55f};  // under white labels
inline const engine::Color kDim{0, 0, 0, 0.5f};                  // behind popups
}  // namespace colour

// The font sizes of the game.
inline constexpr float kTitle = 96, kLarge = 64, kBody = 44, kSmall = 32;

// Where a widget sits in its parent: pinned by its pivot to an anchor point.
struct Place {
    engine::Vector2 anchor{0.5f, 0.5f};
    engine::Vector2 position{0.0f, 0.0f};
    engine::Vector2 size{100.0f, 100.0f};
    engine::Vector2 pivot{0.5f, 0.5f};
};
// Shorthands: centred on the parent's middle, or hung from its top edge.
inline Place Centre(engine::Vector2 position, engine::Vector2 size) {
    return {{0.5f, 0.5f}, position, size, {0.5f, 0.5f}};
}
inline Place Top(engine::Vector2 position, engine::Vector2 size) {
    return {{0.5f, 1.0f}, position, size, {0.5f, 1.0f}};
}
inline Place Bottom(engine::Vector2 position, engine::Vector2 size) {
    return {{0.5f, 0.0f}, position, size, {0.5f, 0.0f}};
}

enum class ButtonStyle { Go, Buy, Neutral, Leave, Grey };

// An object with a rectangle placed in its parent.
engine::GameObject& Node(engine::Scene& scene, engine::GameObject& parent, std::string name, const Place& place);
// An object whose rectangle fills its parent, less `inset` on every side.
engine::GameObject& Fill(engine::Scene& scene, engine::GameObject& parent, std::string name, float inset = 0);

// A picture drawn in its own colours; `fallback` is what shows until the
// picture exists. Decorations take no presses.
engine::ImageGraphic& Picture(engine::GameObject& object, std::string picture, engine::Color fallback,
                              bool nineSlice = false);
engine::ImageGraphic& Image(engine::Scene& scene, engine::GameObject& parent, std::string name, std::string picture,
                            engine::Color fallback, const Place& place, bool nineSlice = false);
engine::Text& Label(engine::Scene& scene, engine::GameObject& parent, std::string name, std::string text, float size,
                    engine::Color colour, const Place& place, bool bold = true);
// White bold text with a dark shadow, for coloured plates and buttons.
engine::Text& Caption(engine::Scene& scene, engine::GameObject& parent, std::string name, std::string text, float size,
                      const Place& place);

// A rounded button with a white label ("Label"); pressed it sinks and
// darkens, disabled it greys.
engine::Button& TextButton(engine::Scene& scene, engine::GameObject& parent, std::string name, std::string label,
                           ButtonStyle style, const Place& place);
// A round violet button with a white glyph.
engine::Button& IconButton(engine::Scene& scene, engine::GameObject& parent, std::string name, std::string icon,
                           const Place& place);
// Wires a button the game's way: every listener removed, this one added.
void OnClick(engine::Button& button, std::function<void()> action);

// A cream card with a coloured ribbon carrying its title ("Title").
engine::GameObject& Card(engine::Scene& scene, engine::GameObject& parent, std::string name, std::string title,
                         const Place& place);
// A dark translucent plate (the HUD's and the board's); it takes the
// presses on it, so nothing behind it does.
engine::GameObject& Plate(engine::Scene& scene, engine::GameObject& parent, std::string name, const Place& place);
// The dimmed backdrop behind a popup, as the popup's own picture: larger
// than the screen so the popup's grow clip never uncovers an edge, and a
// press target, so nothing behind the popup takes a tap.
void Dim(engine::GameObject& popup);

// A row of `count` stars from the left, `size` each: "Star0" ... their pictures.
void Stars(engine::Scene& scene, engine::GameObject& parent, std::string prefix, int count, float size, float spacing);

}  // namespace kit
