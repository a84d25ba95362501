/*
 * Checks where anchored rectangles and layout groups end up, in canvas units with y pointing up.
 * Each test builds widgets under the fixture's canvas, runs a frame so that the canvas scale and
 * the groups take effect, and compares the resulting rectangles with hand-worked corners and
 * sizes. The cases cover screen shapes, rows and columns, a grid that sets its own height, and a
 * scaled popup.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <string>
#include <vector>

#include "platform/ui/LayoutGroup.hpp"
#include "tests/platform/test_ui_fixture.hpp"

namespace {

using engine::RectTransform;
using engine::Vector2;

class UiLayoutTest : public ui_testing::UiTest {};

// The label names the case or item in a failure, as these checks run inside loops.
void ExpectRect(const engine::Rect& r, Vector2 min, Vector2 size, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.size.x, size.x, 1e-3) << what;
    EXPECT_NEAR(r.size.y, size.y, 1e-3) << what;
}

// The canvas size times the scale gives the screen size in pixels: 1920 x 0.5625 = 1080 for the
// square screen.
struct ScreenCase {
    int width, height;
    float scale;
    Vector2 canvasSize;
};

TEST_F(UiLayoutTest, AnchorsHoldTheirEdgesOnEveryScreen) {
    // A pause button 48 units in from the top-right corner, a panel filling
    // the screen inside a 48-unit margin, and a badge on the panel's bottom-left.
    RectTransform& pause = Widget("Pause", nullptr, {-48, -48}, {200, 100});
    pause.SetAnchors({1, 1}, {1, 1});
    // With the pivot in the top-right corner, the offset of -48 places that corner itself. The
    // left edge is then 48 + 200 = 248 units in from the right, and the bottom edge 148 down from
    // the top.
    pause.pivot = {1, 1};
    RectTransform& panel = Widget("Panel", nullptr, {0, 0}, {-96, -96});
    // Between stretched anchors the size is added to the parent's, so -96 leaves 48 units free on
    // each side.
    panel.SetAnchors({0, 0}, {1, 1});
    RectTransform& badge = Widget("Badge", &panel.gameObject(), {10, 10}, {50, 50});
    // The pivot puts the badge's own corner 10 units in from the panel's, at 48 + 10 = 58.
    badge.pivot = {0, 0};

    // The scale is the smaller of width / 1080 and height / 1920. For 1440 x 1920 that is 1, not
    // 4/3, and the spare width becomes extra canvas.
    const ScreenCase cases[] = {
        {1080, 1920, 1.0f, {1080, 1920}},
        {720, 1280, 2.0f / 3.0f, {1080, 1920}},   // same shape, smaller
        {1440, 1920, 1.0f, {1440, 1920}},         // wider: more canvas across
        {1080, 1080, 0.5625f, {1920, 1920}},      // fitted to the height
    };
    for (const ScreenCase& c : cases) {
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        backend().SetScreen(c.width, c.height, true);
        RunFrame();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-6) << what;
        const Vector2 size = c.canvasSize;
        ExpectRect(pause.rect(), {size.x - 248, size.y - 148}, {200, 100}, what);
        ExpectRect(pause.screenRect(), Vector2(size.x - 248, size.y - 148) * c.scale, Vector2(200, 100) * c.scale, what);
        ExpectRect(panel.rect(), {48, 48}, size - Vector2(96), what);
        ExpectRect(badge.rect(), {58, 58}, {50, 50}, what);
        // The corner the pause button hugs is the real screen corner.
        EXPECT_NEAR(pause.screenRect().max().x, c.width - 48 * c.scale, 1e-3) << what;
        EXPECT_NEAR(pause.screenRect().max().y, c.height - 48 * c.scale, 1e-3) << what;
    }
}

// One arrangement of three children. With controlChildSize the group stretches them across its
// direction, and its preferred size on that axis is then 0.
struct LinearCase {
    const char* name;
    bool vertical;
    bool controlChildSize;
    std::vector<Vector2> childMins;   // offsets of each child's top-left from the group's top-left (y down)
    std::vector<Vector2> childSizes;
    Vector2 preferred;
};
// Gives the test framework a readable name to print instead of the raw bytes of the struct.
void PrintTo(const LinearCase& c, std::ostream* out) { *out << c.name; }

class UiLinearLayoutTest : public ui_testing::UiTest, public testing::WithParamInterface<LinearCase> {};

TEST_P(UiLinearLayoutTest, PlacesChildrenInOrderInsideThePadding) {
    const LinearCase& c = GetParam();
    RectTransform& group = Widget("Group", nullptr, {540, 960}, {400, 600});
    engine::LinearLayoutGroup* layout = nullptr;
    if (c.vertical) layout = &group.gameObject().AddComponent<engine::VerticalLayoutGroup>();
    else layout = &group.gameObject().AddComponent<engine::HorizontalLayoutGroup>();
    // The order is left, right, top, bottom. Four different values make any mix-up show: stretched
    // columns are 400 - 10 - 15 = 375 wide, stretched rows 600 - 20 - 25 = 555 high.
    layout->padding = {10, 15, 20, 25};
    layout->spacing = 5;
    layout->controlChildSize = c.controlChildSize;
    std::vector<RectTransform*> children;
    const Vector2 sizes[] = {{100, 50}, {200, 60}, {80, 40}};
    for (int i = 0; i < 3; ++i) children.push_back(&Widget("Item" + std::to_string(i), &group.gameObject(), {0, 0}, sizes[i]));
    // Hidden items take no room.
    Widget("Hidden", &group.gameObject(), {0, 0}, {999, 999}).gameObject().SetActive(false);
    RunFrame();

    const engine::Rect g = group.rect();
    const Vector2 topLeft{g.min.x, g.max().y};
    for (size_t i = 0; i < children.size(); ++i) {
        const Vector2 want = c.childMins[i];
        const Vector2 size = c.childSizes[i];
        // Offsets are measured down from the top, so the child's height is subtracted as well to
        // reach its lower edge. The second column item, 75 down and 60 high, starts at 1260 - 75 -
        // 60 = 1125.
        ExpectRect(children[i]->rect(), {topLeft.x + want.x, topLeft.y - want.y - size.y}, size, "item " + std::to_string(i));
    }
    EXPECT_EQ(layout->PreferredSize(), c.preferred);
}

// Each offset is the previous one plus that child's length and the spacing: down the column 20, 20
// + 50 + 5 = 75, 75 + 60 + 5 = 140. The column prefers 10 + 200 + 15 = 225 by 20 + 150 + 10 + 25 =
// 205.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiLinearLayoutTest,
    testing::Values(
        LinearCase{"Column", true, false, {{10, 20}, {10, 75}, {10, 140}}, {{100, 50}, {200, 60}, {80, 40}}, {225, 205}},
        LinearCase{"ColumnStretched", true, true, {{10, 20}, {10, 75}, {10, 140}}, {{375, 50}, {375, 60}, {375, 40}}, {0, 205}},
        LinearCase{"Row", false, false, {{10, 20}, {115, 20}, {320, 20}}, {{100, 50}, {200, 60}, {80, 40}}, {415, 105}},
        LinearCase{"RowStretched", false, true, {{10, 20}, {115, 20}, {320, 20}}, {{100, 555}, {200, 555}, {80, 555}}, {415, 0}}),
    [](const testing::TestParamInfo<LinearCase>& info) { return std::string(info.param.name); });

TEST_F(UiLayoutTest, GridFillsRowsAndFitsItsHeight) {
    RectTransform& group = Widget("Grid", nullptr, {540, 960}, {500, 10});
    // The pivot at the top keeps the upper edge in place when the fitted height replaces the
    // initial 10.
    group.pivot = {0.5f, 1};
    auto& grid = group.gameObject().AddComponent<engine::GridLayoutGroup>();
    grid.cellSize = {100, 80};
    grid.spacing = {10, 20};
    grid.padding = {5, 5, 5, 5};
    grid.fitHeight = true;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 10; ++i) cells.push_back(&Widget("Cell" + std::to_string(i), &group.gameObject(), {0, 0}, {1, 1}));
    RunFrame();

    // (500 - 10 + 10) / 110 = 4 columns; 10 cells make 3 rows.
    EXPECT_EQ(grid.Columns(500), 4);
    // Padding, three rows of cells and the two gaps between them add up to 290.
    EXPECT_FLOAT_EQ(group.sizeDelta.y, 5 + 3 * 80 + 2 * 20 + 5);
    const engine::Rect g = group.rect();
    EXPECT_FLOAT_EQ(g.max().y, 960) << "fitting grows downwards from the top pivot";
    const Vector2 topLeft{g.min.x, g.max().y};
    for (int i = 0; i < 10; ++i) {
        // Cells fill a row from left to right before the next one starts below. Cell 6 is in
        // column 2 of row 1.
        const int col = i % 4, row = i / 4;
        ExpectRect(cells[i]->rect(), {topLeft.x + 5 + col * 110, topLeft.y - 5 - row * 100 - 80}, {100, 80},
                   "cell " + std::to_string(i));
    }

    // A fixed count overrides the number that would fit: ten cells in two columns make five rows,
    // 490 high.
    grid.constraintCount = 2;
    RunFrame();
    EXPECT_FLOAT_EQ(group.sizeDelta.y, 5 + 5 * 80 + 4 * 20 + 5);
    EXPECT_FLOAT_EQ(group.sizeDelta.x, 500) << "only the height is fitted";
    // Index 3 is now column 1 of row 1. The left edge measured earlier still holds, because the
    // width has not changed.
    ExpectRect(cells[3]->rect(), {topLeft.x + 5 + 110, g.max().y - 5 - 100 - 80}, {100, 80}, "cell 3 in two columns");
}

}  // namespace

namespace {

// A popup's grow clip scales its object: it and everything in it shrink
// toward its pivot, and the ray cast finds them where they are drawn.
TEST_F(UiLayoutTest, AScaledRectangleShrinksWithItsChildrenAboutItsPivot) {
    RectTransform& popup = Widget("Popup", nullptr, {540, 960}, {800, 1000});
    RectTransform& button = Widget("Button", &popup.gameObject(), {100, 100}, {200, 100});
    button.SetAnchors({0, 0}, {0, 0});
    popup.transform().SetLocalScale({0.5f, 0.5f, 1});
    RunFrame();
    ExpectRect(popup.rect(), {340, 710}, {400, 500}, "the popup, about its centre");
    // The button's centre was 100 units in from the popup's corner; now half that.
    ExpectRect(button.rect(), {340, 735}, {100, 50}, "the button inside it");
    ExpectRect(button.layoutRect(), {140, 510}, {200, 100}, "where the anchors alone put it");
    // This is the button's scaled centre: 50 units in from the popup's corner at (340, 710).
    EXPECT_EQ(engine::RaycastAll(scene(), {390, 760}).front(), &button.gameObject());
    EXPECT_TRUE(engine::RaycastAll(scene(), {145, 515}).empty()) << "nothing is left at the unscaled place";

    // No frame is run before the next check, so the rectangle must follow a scale change at once.
    popup.transform().SetLocalScale({1, 1, 1});
    ExpectRect(button.rect(), {140, 510}, {200, 100}, "back at full size");
}

}  // namespace
