/*
 * Answers questions about the eight sides: the opposite one, the horizontal or vertical part, and
 * the step in x or y. The two offset functions are built on the two part functions, so a change to
 * a part changes the step as well.
 */
#include "board/Utils.hpp"


Side Utils::MirrorSide(Side s) {
    switch (s) {
        case Side::Top: return Side::Bottom;
        case Side::Bottom: return Side::Top;
        case Side::Right: return Side::Left;
        case Side::Left: return Side::Right;
        case Side::TopRight: return Side::BottomLeft;
        case Side::TopLeft: return Side::BottomRight;
        case Side::BottomRight: return Side::TopLeft;
        case Side::BottomLeft: return Side::TopRight;
        default: return Side::Null;
    }
}

Side Utils::SideHorizontal(Side s) {
    switch (s) {
        case Side::Right:
        case Side::TopRight:
        case Side::BottomRight: return Side::Right;
        case Side::Left:
        case Side::TopLeft:
        case Side::BottomLeft: return Side::Left;
        // Top and Bottom have no horizontal part; the Null returned here becomes offset 0 in
        // SideOffsetX.
        default: return Side::Null;
    }
}

Side Utils::SideVertical(Side s) {
    switch (s) {
        case Side::Top:
        case Side::TopRight:
        case Side::TopLeft: return Side::Top;
        case Side::Bottom:
        case Side::BottomRight:
        case Side::BottomLeft: return Side::Bottom;
        default: return Side::Null;
    }
}

int Utils::SideOffsetX(Side s) {
    const Side h = SideHorizontal(s);
    return h == Side::Right ? 1 : h == Side::Left ? -1 : 0;
}

// y grows upwards: TopLeft splits into Left and Top, so its step is (-1, 1).
int Utils::SideOffsetY(Side s) {
    const Side v = SideVertical(s);
    return v == Side::Top ? 1 : v == Side::Bottom ? -1 : 0;
}

std::string Utils::StringReplaceAt(const std::string& value, int index, char newchar) {
    // An index outside the text, or an empty text, gives back an unchanged copy without any error.
    if (index < 0 || static_cast<size_t>(index) >= value.size()) return value;
    std::string copy = value;
    copy[static_cast<size_t>(index)] = newchar;
    return copy;
}
