#pragma once
#include "platform/Input.hpp"
#include "platform/Math.hpp"

namespace engine {

// Input as the game sees it, for recording a play: screen pixels, y up.
struct SdlInputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp } kind;
    Vector2 point;
    Key key = Key::Escape;
};

}  // namespace engine
