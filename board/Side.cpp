/*
 * Splits the eight directions into opposites, axis parts and cell offsets. The offsets rest on the
 * two axis functions, so a slanted side steps along both axes: TopLeft gives x -1 and y 1.
 * Side::Null passes through as Null, or as an offset of 0.
 */
#include "board/Side.hpp"

// Mirroring twice gives back the same side; a slanted side flips on both axes.
Side MirrorSide(Side s) {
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

Side SideHorizontal(Side s) {
    switch (s) {
        case Side::Right:
        case Side::TopRight:
        case Side::BottomRight: return Side::Right;
        case Side::Left:
        case Side::TopLeft:
        case Side::BottomLeft: return Side::Left;
        // Top and Bottom have no horizontal part, which makes their x offset 0.
        default: return Side::Null;
    }
}

Side SideVertical(Side s) {
    switch (s) {
        case Side::Top:
        case Side::TopRight:
        case Side::TopLeft: return Side::Top;
        case Side::Bottom:
        case Side::BottomRight:
        case Side::BottomLeft: return Side::Bottom;
        // Right and Left end here, which makes their y offset 0.
        default: return Side::Null;
    }
}

int SideOffsetX(Side s) {
    const Side h = SideHorizontal(s);
    return h == Side::Right ? 1 : h == Side::Left ? -1 : 0;
}

int SideOffsetY(Side s) {
    const Side v = SideVertical(s);
    return v == Side::Top ? 1 : v == Side::Bottom ? -1 : 0;
}
