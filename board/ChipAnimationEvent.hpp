#pragma once
#include <string_view>

#include "platform/Component.hpp"

// Lets a piece's clips switch to another clip by name.
class ChipAnimationEvent : public engine::Component {
public:
    void PlayAnimation(std::string_view name);
};
