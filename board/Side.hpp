#pragma once
#include <array>
#include <cstdint>

// The eight directions between cells, in board coordinates (Top is y + 1, Right is x + 1).
enum class Side : int32_t {
    Null = 0,
    Top = 1,
    Bottom = 2,
    Right = 3,
    Left = 4,
    TopRight = 5,
    TopLeft = 6,
    BottomRight = 7,
    BottomLeft = 8,
};

// Walked in this order everywhere (TopLeft before TopRight).
inline constexpr std::array<Side, 8> kAllSides{Side::Top,     Side::Bottom,   Side::Right,       Side::Left,
                                               Side::TopLeft, Side::TopRight, Side::BottomRight, Side::BottomLeft};
inline constexpr std::array<Side, 4> kStraightSides{Side::Top, Side::Bottom, Side::Right, Side::Left};
inline constexpr std::array<Side, 4> kSlantedSides{Side::TopLeft, Side::TopRight, Side::BottomRight, Side::BottomLeft};

Side MirrorSide(Side s);
// The horizontal part of a side (Right, Left or Null).
Side SideHorizontal(Side s);
// The vertical part of a side (Top, Bottom or Null).
Side SideVertical(Side s);
int SideOffsetX(Side s);
int SideOffsetY(Side s);
