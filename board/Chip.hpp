#pragma once
#include <array>
#include <string>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"

class SlotForChip;

// What every piece on the board carries, whatever its kind. The kind component
// beside it (ChipKind) writes its name into chipType at creation.
class Chip : public engine::Component {
public:
    static constexpr float velocityLimit = 8;
    // Display colour per colour id.
    static const std::array<engine::Color, 6> colors;

    engine::Ref<SlotForChip> parentSlot;
    std::string chipType = "None";
    int id = 0;
    int powerId = 0;
    bool move = false;  // travelling, and holding one unit of the session's gravity counter
    bool destroyable = true;
    int movementID = 0;
    engine::Vector3 impulse{0.0f};
    engine::Vector3 impulsParent{0.0f, 0.0f, -1.0f};  // z of -1: no anchor
    engine::Vector3 moveVector{0.0f};
    bool destroing = false;
    float velocity = 1;
    float acceleration = 10;
    engine::Vector3 lastPosition{0.0f};
};
