#include "board/Chip.hpp"

const std::array<engine::Color, 6> Chip::colors{{
    {0.75f, 0.3f, 0.3f, 1.0f},   // red
    {0.3f, 0.75f, 0.3f, 1.0f},   // green
    {0.3f, 0.5f, 0.75f, 1.0f},   // blue
    {0.75f, 0.75f, 0.3f, 1.0f},  // yellow
    {0.75f, 0.3f, 0.75f, 1.0f},  // purple
    {0.75f, 0.6f, 0.3f, 1.0f},   // orange
}};
