/*
 * Checks the side arithmetic and one string helper against answers written out by hand; neither
 * test needs a scene.
 */
#include <gtest/gtest.h>

#include "board/Utils.hpp"
#include "platform/GameObject.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

// Expected answers for one side. Null means the side has no part along that axis, and dy counts
// upward, so TopLeft is Left, Top and the step (-1, 1).
struct SideRow {
    Side side, mirror, horizontal, vertical;
    int dx, dy;
};

TEST(Utils, SideHelpersFollowTheTable) {
    const SideRow table[] = {
        {Side::Null, Side::Null, Side::Null, Side::Null, 0, 0},
        {Side::Top, Side::Bottom, Side::Null, Side::Top, 0, 1},
        {Side::Bottom, Side::Top, Side::Null, Side::Bottom, 0, -1},
        {Side::Right, Side::Left, Side::Right, Side::Null, 1, 0},
        {Side::Left, Side::Right, Side::Left, Side::Null, -1, 0},
        {Side::TopRight, Side::BottomLeft, Side::Right, Side::Top, 1, 1},
        {Side::TopLeft, Side::BottomRight, Side::Left, Side::Top, -1, 1},
        {Side::BottomRight, Side::TopLeft, Side::Right, Side::Bottom, 1, -1},
        {Side::BottomLeft, Side::TopRight, Side::Left, Side::Bottom, -1, -1},
    };
    for (const SideRow& r : table) {
        // The checks look the same for each row, so the trace adds the side's number to a failure.
        SCOPED_TRACE(static_cast<int>(r.side));
        EXPECT_EQ(Utils::MirrorSide(r.side), r.mirror);
        EXPECT_EQ(Utils::SideHorizontal(r.side), r.horizontal);
        EXPECT_EQ(Utils::SideVertical(r.side), r.vertical);
        EXPECT_EQ(Utils::SideOffsetX(r.side), r.dx);
        EXPECT_EQ(Utils::SideOffsetY(r.side), r.dy);
    }
    // The table cannot show the order of the arrays, which these two lines pin.
    EXPECT_EQ(Utils::allSides[4], Side::TopLeft) << "TopLeft comes before TopRight";
    EXPECT_EQ(Utils::slantedSides[0], Side::TopLeft);
}

TEST(Utils, StringReplaceAt) {
    // Index 3 equals the length, one past the last character, and leaves the text unchanged.
    EXPECT_EQ(Utils::StringReplaceAt("abc", 3, 'x'), "abc");
    EXPECT_EQ(Utils::StringReplaceAt("abc", 1, 'x'), "axc");
    EXPECT_EQ(Utils::StringReplaceAt("", 0, 'x'), "");
}

}  // namespace
