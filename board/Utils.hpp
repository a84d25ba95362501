#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "board/Int2.hpp"
#include "board/Side.hpp"
#include "board/StringReplace.hpp"
#include "platform/Routine.hpp"
#include "platform/WaitFor.hpp"

// The board's older helper names, kept for the code that calls them: each
// forwards to the header that holds it (board/Side.hpp, board/Int2.hpp,
// board/StringReplace.hpp). New code includes those headers directly.
class Utils {
public:
    static constexpr std::array<Side, 8> allSides = kAllSides;
    static constexpr std::array<Side, 4> straightSides = kStraightSides;
    static constexpr std::array<Side, 4> slantedSides = kSlantedSides;

    static Side MirrorSide(Side s) { return ::MirrorSide(s); }
    static Side SideHorizontal(Side s) { return ::SideHorizontal(s); }
    static Side SideVertical(Side s) { return ::SideVertical(s); }
    static int SideOffsetX(Side s) { return ::SideOffsetX(s); }
    static int SideOffsetY(Side s) { return ::SideOffsetY(s); }

    static std::string StringReplaceAt(const std::string& value, int index, char newchar) {
        return ::StringReplaceAt(value, index, newchar);
    }

    // The engine's engine::WaitFor under the name the board's code uses.
    static engine::Wait::ConditionWait WaitFor(std::function<bool()> condition, double delay) {
        return engine::WaitFor(std::move(condition), delay);
    }
};
