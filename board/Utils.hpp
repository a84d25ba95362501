#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Routine.hpp"
#include "platform/WaitFor.hpp"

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

struct int2 {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const int2&, const int2&) = default;
};

class Utils {
public:
    // Walked in this order everywhere (TopLeft before TopRight).
    static constexpr std::array<Side, 8> allSides{Side::Top,     Side::Bottom,   Side::Right,       Side::Left,
                                                  Side::TopLeft, Side::TopRight, Side::BottomRight, Side::BottomLeft};
    static constexpr std::array<Side, 4> straightSides{Side::Top, Side::Bottom, Side::Right, Side::Left};
    static constexpr std::array<Side, 4> slantedSides{Side::TopLeft, Side::TopRight, Side::BottomRight,
                                                      Side::BottomLeft};

    static Side MirrorSide(Side s);
    // The horizontal part of a side (Right, Left or Null).
    static Side SideHorizontal(Side s);
    // The vertical part of a side (Top, Bottom or Null).
    static Side SideVertical(Side s);
    static int SideOffsetX(Side s);
    static int SideOffsetY(Side s);

    // A copy of value with the character at index replaced; value itself when index is past the end.
    static std::string StringReplaceAt(const std::string& value, int index, char newchar);

    // The engine's engine::WaitFor under the name the board's code uses.
    static engine::Wait::ConditionWait WaitFor(std::function<bool()> condition, double delay) {
        return engine::WaitFor(std::move(condition), delay);
    }
};
