#pragma once
#include "platform/Transform.hpp"

// The points of a clear, shown briefly above the piece in its colour.
class ScoreBubble {
public:
    static void Bubbling(int amount, const engine::Transform& at, int id);
};
