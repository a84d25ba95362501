#pragma once
#include "platform/Component.hpp"

namespace engine {

// While its object is shown, the world (every renderer seen through the camera) is
// drawn only inside the object's RectTransform: a screen's frame for the world, so
// that what moves in it never shows over the controls around it. With several, the
// last one created wins.
class WorldViewport : public Component {};

}  // namespace engine
