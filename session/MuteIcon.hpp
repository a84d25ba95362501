#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class SpriteRenderer;
}

// Shows on the mute button whether the music is muted.
class MuteIcon : public engine::Component {
public:
    // The picture on this object; found on the first update when not set.
    engine::Ref<engine::SpriteRenderer> image;
    std::string on;   // picture while the music plays
    std::string off;  // picture while it is muted

    void UpdateIcon();
};
