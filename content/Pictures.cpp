/*
 * Paints the game's pictures in code at a chosen cell size, keeps them under string ids, and
 * writes and reads them as PNG. Each drawing function makes its own Image and paints it back to
 * front through a Pen, which turns cell units into pixels, so the order of the fills is the
 * layering. The GamePictures constructor lists one job per picture, runs the jobs on several
 * threads and stores the results in list order. The drawing functions share nothing but constant
 * tables, which is what lets them run side by side. The stored pictures are then looked up by id,
 * also by ContactSheet, which lays them out on one image.
 */
#include "content/Pictures.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <functional>
#include <numbers>
#include <thread>
#include <utility>

#include "board/FieldAssistant.hpp"
#include "content/Raster.hpp"

using engine::Image;
using namespace raster;

namespace {

namespace draw {

constexpr float pi = std::numbers::pi_v<float>;

// The three stops of a gem's shading. `light` also colours glows and the inner facet, and `dark`
// the outlines, so a new colour needs enough contrast between the two for its edge to show.
struct GemColour {
    Color light, base, dark;
};

// The index is the colour number used by GemShape and by the constructor's loop over
// FieldAssistant::chipTypes, so the order here must stay in step with both, or a picture is stored
// under another colour's name.
const std::array<GemColour, 6> gemColours{{
    {Hex(0xFF9AA6), Hex(0xE8283C), Hex(0x8A0F22)},  // red
    {Hex(0x9CF0A8), Hex(0x2DBE4E), Hex(0x13692A)},  // green
    {Hex(0x9CC8FF), Hex(0x2F7CF6), Hex(0x143F8F)},  // blue
    {Hex(0xFFF0A0), Hex(0xFFC928), Hex(0xA8760A)},  // yellow
    {Hex(0xD8B8FF), Hex(0x9B4DFF), Hex(0x4E1C99)},  // purple
    {Hex(0xFFD0A0), Hex(0xFF8A1F), Hex(0xA34A05)},  // orange
}};

const Color white = Hex(0xFFFFFF);
const Color black = Hex(0x000000);

// Drawing in cell units: (0, 0) is the picture's top-left corner, 1 is one cell.
struct Pen {
    // A reference, not a copy: the picture must outlive the pen, and every fill through the pen
    // changes it at once.
    Image& image;
    // Stays the size of one cell even for pictures larger than a cell, so on the panel, for
    // example, x runs from 0 to 4 and y from 0 to 5.
    float s;  // pixels per cell

    Point P(float x, float y) const { return {x * s, y * s}; }
    float L(float v) const { return v * s; }
    // The call is qualified because inside Pen the plain name Fill would find these members and
    // hide the function in raster. Shapes passed in are already in pixels; build them with P and L
    // first.
    void Fill(const Shape& shape, const Paint& paint, float opacity = 1) const { raster::Fill(image, shape, paint, opacity); }
    void Fill(const Shape& shape, Color c, float opacity = 1) const { raster::Fill(image, shape, Solid(c), opacity); }
    // A blurred copy of the shape, for shadows and glows.
    void Soft(const Shape& shape, Color c, float blur) const {
        // The blur is rounded to whole pixels but never below one, so small cells still get a soft
        // edge: 0.04 of a 64 pixel cell is 2.56, hence 3, while 0.04 of an 8 pixel cell would
        // round to 0 and becomes 1.
        SoftShadow(image, shape, c, std::max(1, static_cast<int>(std::lround(L(blur)))));
    }
};

// Corners are spaced evenly from `startAngle`. Because y grows downwards, growing angles run
// clockwise on the picture and -pi / 2 puts the first corner at the top.
std::vector<Point> RegularPolygon(Point c, float radius, int sides, float startAngle) {
    std::vector<Point> pts;
    for (int i = 0; i < sides; ++i) {
        const float a = startAngle + 2 * pi * static_cast<float>(i) / static_cast<float>(sides);
        pts.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return pts;
}

// Walks twice as many corners as the star has points, switching between the outer and the inner
// radius. Five points give ten corners 36 degrees apart; the first is an outer one, straight up.
std::vector<Point> StarPoints(Point c, float outer, float inner, int points) {
    std::vector<Point> pts;
    for (int i = 0; i < points * 2; ++i) {
        const float a = -pi / 2 + pi * static_cast<float>(i) / static_cast<float>(points);
        const float r = i % 2 == 0 ? outer : inner;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// The outline that tells a colour without its hue (in pixels; r is about half the piece's width).
Shape GemShape(int colour, Point c, float r) {
    switch (colour) {
        // The polygons here are made slightly small and then grown by Offset, which softens their
        // corners. For the ruby, 0.97 r grown by 0.03 r brings the corners back to about r.
        case 0:  // round faceted ruby
            return Offset(Polygon(RegularPolygon(c, r * 0.97f, 10, -pi / 2)), r * 0.03f);
        case 1: {  // square emerald cut, bevelled corners
            // `h` is half the side and `cut` the length taken off each corner. With r = 100 the
            // sides lie 86 from the centre, the straight part of the top runs from -56 to 56, and
            // the final growth adds 4 all round.
            const float h = r * 0.86f, cut = r * 0.3f;
            return Offset(Polygon({{c.x - h + cut, c.y - h},
                                   {c.x + h - cut, c.y - h},
                                   {c.x + h, c.y - h + cut},
                                   {c.x + h, c.y + h - cut},
                                   {c.x + h - cut, c.y + h},
                                   {c.x - h + cut, c.y + h},
                                   {c.x - h, c.y + h - cut},
                                   {c.x - h, c.y - h + cut}}),
                          r * 0.04f);
        }
        case 2: {  // teardrop, point up
            const Point centre{c.x, c.y + r * 0.3f};
            const float round = r * 0.7f;
            const Point tip{c.x, c.y - r * 1.02f};
            // The angle at the circle's centre between the tip and the point where a line from the
            // tip touches the circle. The tip is 1.32 r away and the radius is 0.7 r, so the
            // cosine is about 0.53 and the angle about 58 degrees. Joining the tip to these
            // tangent points makes the sides run into the round part without a kink. The tip must
            // stay farther away than the radius, or acos has no answer.
            const float theta = std::acos(round / (centre.y - tip.y));
            const Point left{centre.x - round * std::sin(theta), centre.y - round * std::cos(theta)};
            const Point right{centre.x + round * std::sin(theta), centre.y - round * std::cos(theta)};
            return Offset(Union(Circle(centre, round - r * 0.03f), Polygon({tip, right, left})), r * 0.03f);
        }
        case 3:  // five-point rounded star
            // The centre sits 0.08 r low because a five-point star is not balanced about it: the
            // top spike reaches 0.98 r up, but the two lowest ones only about 0.79 r down.
            return Offset(Polygon(StarPoints({c.x, c.y + r * 0.08f}, r * 0.98f, r * 0.5f, 5)), r * 0.08f);
        case 4:  // tall rhombus
            return Offset(Polygon({{c.x, c.y - r}, {c.x + r * 0.66f, c.y}, {c.x, c.y + r}, {c.x - r * 0.66f, c.y}}),
                          r * 0.04f);
        default:  // hexagon, flat top
            // Starting at angle 0 puts two corners at the far left and right, which leaves flat
            // edges at the top and bottom.
            return Offset(Polygon(RegularPolygon(c, r * 0.94f, 6, 0)), r * 0.04f);
    }
}

// A gem of the colour centred at (cx, cy) cell units; `size` 1 is the plain piece's size.
void Gem(const Pen& pen, int colour, float cx, float cy, float size, bool shadow = true) {
    // `colour` must be 0 to 5. GemShape would take another number as the hexagon, but this table
    // has no entry for it.
    const GemColour& col = gemColours[static_cast<size_t>(colour)];
    // Half the gem's width, so a plain piece spans 0.8 of its cell; at 128 pixels a cell, r is
    // 51.2.
    const float r = pen.L(0.4f * size);
    const Point c = pen.P(cx, cy);
    // Painted before the gem so that the gem covers its upper part. Callers with a glow of their
    // own behind the gem pass false.
    if (shadow) pen.Soft(Ellipse(pen.P(cx, cy + 0.38f * size), pen.L(0.3f * size), pen.L(0.06f * size)), WithAlpha(black, 0.3f), 0.04f);
    const Shape shape = GemShape(colour, c, r);
    // The gradient starts up and to the left, about 0.6 r from the centre, so a radius of 1.6 r
    // brings the dark stop to the rim on the opposite side. The white glint below sits on the same
    // side as this light.
    pen.Fill(shape, Radial({c.x - r * 0.4f, c.y - r * 0.45f}, r * 1.6f, {{0, col.light}, {0.45f, col.base}, {1, col.dark}}));
    // An inner table catching the light: the facet that makes it read as cut glass.
    pen.Fill(Offset(shape, -r * 0.28f),
             Linear({c.x - r, c.y - r}, {c.x + r, c.y + r}, {{0, WithAlpha(col.light, 0.7f)}, {0.6f, WithAlpha(col.base, 0.0f)}}));
    pen.Fill(Outline(Offset(shape, -r * 0.28f), r * 0.03f), WithAlpha(col.light, 0.35f));
    // Five hundredths of r is less than a pixel once r drops below 20, that is for cells under 50
    // pixels at size 1; the floor keeps the outline visible there.
    pen.Fill(Outline(shape, std::max(1.0f, r * 0.05f)), col.dark, 0.9f);
    pen.Fill(Ellipse({c.x - r * 0.32f, c.y - r * 0.42f}, r * 0.2f, r * 0.11f), white, 0.6f);
}

// The coloured glow goes down first and the white star over it. An inner radius of a quarter of
// the outer one makes the four arms thin.
void Sparkle(const Pen& pen, float cx, float cy, float size, Color glow) {
    pen.Soft(Circle(pen.P(cx, cy), pen.L(size * 0.8f)), WithAlpha(glow, 0.8f), size * 0.5f);
    pen.Fill(Offset(Polygon(StarPoints(pen.P(cx, cy), pen.L(size), pen.L(size * 0.25f), 4)), pen.L(size * 0.03f)), white);
}

Image Cell(int px) { return Image(px, px); }

Image SimpleChip(int px, int colour) {
    Image img = Cell(px);
    // The gem sits a little above the middle to leave room for its shadow, whose lower edge is at
    // 0.48 + 0.38 + 0.06 = 0.92 of the cell before the blur.
    Gem({img, static_cast<float>(px)}, colour, 0.5f, 0.48f, 1.0f);
    return img;
}

// The gem in a glowing ring, with a fuse spark at the top-right.
Image SimpleBomb(int px, int colour) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const GemColour& col = gemColours[static_cast<size_t>(colour)];
    const Shape ring = Outline(Circle(pen.P(0.5f, 0.5f), pen.L(0.41f)), pen.L(0.06f));
    pen.Soft(ring, col.base, 0.05f);
    pen.Fill(ring, Linear(pen.P(0.2f, 0.1f), pen.P(0.8f, 0.9f), {{0, col.light}, {1, col.dark}}));
    pen.Fill(Outline(Circle(pen.P(0.5f, 0.5f), pen.L(0.41f)), pen.L(0.015f)), white, 0.7f);
    // At size 0.68 the gem's half width is about 0.27, which leaves a gap before the ring at 0.41.
    // The ring already glows, so the drop shadow is left out.
    Gem(pen, colour, 0.5f, 0.5f, 0.68f, false);
    pen.Fill(Polyline({pen.P(0.72f, 0.25f), pen.P(0.8f, 0.16f), pen.P(0.84f, 0.12f)}, pen.L(0.03f)), Hex(0x5A3A1A));
    Sparkle(pen, 0.86f, 0.1f, 0.08f, Hex(0xFFD54A));
    return img;
}

// The gem crossed by a horizontal and a vertical bar of light.
Image CrossBomb(int px, int colour) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const GemColour& col = gemColours[static_cast<size_t>(colour)];
    Gem(pen, colour, 0.5f, 0.5f, 0.86f);
    // The two bars are joined into one shape before filling. Filled one after the other at partial
    // opacity, they would cover the crossing twice and make it stronger, and the outline would run
    // through it.
    const Shape bars = Union(RoundedRect(pen.L(0.04f), pen.L(0.43f), pen.L(0.96f), pen.L(0.57f), pen.L(0.07f)),
                             RoundedRect(pen.L(0.43f), pen.L(0.04f), pen.L(0.57f), pen.L(0.96f), pen.L(0.07f)));
    pen.Soft(bars, col.light, 0.04f);
    pen.Fill(bars, col.light, 0.85f);
    pen.Fill(Outline(bars, pen.L(0.012f)), col.dark, 0.6f);
    pen.Fill(Union(RoundedRect(pen.L(0.08f), pen.L(0.48f), pen.L(0.92f), pen.L(0.52f), pen.L(0.02f)),
                   RoundedRect(pen.L(0.48f), pen.L(0.08f), pen.L(0.52f), pen.L(0.92f), pen.L(0.02f))),
             white, 0.9f);
    return img;
}

// Turns a position on the colour wheel, 0 to 1, into a fully saturated colour, with each channel a
// clamped ramp. Red is at 0 and again at 1, green at a third and blue at two thirds; 0.5 gives r =
// 0, g = 1, b = 1, which is cyan.
Color Hue(float h) {
    const float r = std::clamp(std::abs(h * 6 - 3) - 1, 0.0f, 1.0f);
    const float g = std::clamp(2 - std::abs(h * 6 - 2), 0.0f, 1.0f);
    const float b = std::clamp(2 - std::abs(h * 6 - 4), 0.0f, 1.0f);
    return {r, g, b, 1};
}

// A glossy sphere of the colour with its gem's outline as an emblem, in a rim of rainbow sparkles.
Image ColorBomb(int px, int colour) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const GemColour& col = gemColours[static_cast<size_t>(colour)];
    pen.Soft(Ellipse(pen.P(0.5f, 0.88f), pen.L(0.28f), pen.L(0.05f)), WithAlpha(black, 0.3f), 0.04f);
    const Point c = pen.P(0.5f, 0.5f);
    const float r = pen.L(0.34f);
    pen.Fill(Circle(c, r), Radial({c.x - r * 0.4f, c.y - r * 0.45f}, r * 1.5f, {{0, col.light}, {0.4f, col.base}, {1, col.dark}}));
    pen.Fill(Outline(Circle(c, r), std::max(1.0f, r * 0.05f)), col.dark);
    // The same outline as the plain gem of this colour, so the sphere can also be told apart
    // without its hue.
    const Shape emblem = GemShape(colour, c, r * 0.62f);
    pen.Fill(emblem, white, 0.85f);
    pen.Fill(Outline(emblem, std::max(1.0f, r * 0.04f)), col.dark, 0.8f);
    pen.Fill(Ellipse({c.x - r * 0.38f, c.y - r * 0.5f}, r * 0.28f, r * 0.14f), white, 0.6f);
    // Twelve sparkles stand 30 degrees apart, starting at the top and going clockwise, large and
    // small in turn. The hue follows the position, so the wheel closes: the top is red and the
    // bottom, i = 6, is cyan.
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / 12.0f - pi / 2;
        Sparkle(pen, 0.5f + 0.41f * std::cos(a), 0.5f + 0.41f * std::sin(a), i % 2 == 0 ? 0.07f : 0.05f,
                Hue(static_cast<float>(i) / 12.0f));
    }
    return img;
}

// A fixed sequence, so the speckles are the same every run.
struct Lcg {
    uint32_t state;
    float Next() {
        // Unsigned arithmetic wraps at 32 bits, which the sequence relies on. Changing the
        // constants, a seed or the number of calls made per speckle changes the pictures that use
        // it.
        state = state * 1664525u + 1013904223u;
        // Only the upper 24 bits are used. A float holds 24 bits exactly, so the result runs from
        // 0 up to but not including 1 and cannot round up to 1.
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

Image Stone(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    pen.Soft(Ellipse(pen.P(0.5f, 0.86f), pen.L(0.32f), pen.L(0.06f)), WithAlpha(black, 0.3f), 0.04f);
    const Shape pebble = Ellipse(pen.P(0.5f, 0.52f), pen.L(0.4f), pen.L(0.33f));
    pen.Fill(pebble, Radial(pen.P(0.35f, 0.35f), pen.L(0.6f), {{0, Hex(0xC9C9D1)}, {0.5f, Hex(0x8E8E99)}, {1, Hex(0x4C4C56)}}));
    Lcg rng{7};
    for (int i = 0; i < 18; ++i) {
        // The square root spreads the speckles evenly over the area; without it they would crowd
        // the middle. A draw of 0.25 gives half the distance, and half the radius holds a quarter
        // of the area. The factor 0.8 keeps them clear of the outline: at most 0.32 across plus a
        // radius of 0.03, inside 0.4.
        const float a = rng.Next() * 2 * pi, d = std::sqrt(rng.Next()) * 0.8f;
        const float x = 0.5f + std::cos(a) * d * 0.4f, y = 0.52f + std::sin(a) * d * 0.33f;
        pen.Fill(Circle(pen.P(x, y), pen.L(0.012f + rng.Next() * 0.018f)), i % 3 == 0 ? Hex(0xE0E0E6) : Hex(0x3E3E46), 0.7f);
    }
    pen.Fill(Outline(pebble, pen.L(0.02f)), Hex(0x3A3A42));
    pen.Fill(Ellipse(pen.P(0.36f, 0.34f), pen.L(0.1f), pen.L(0.05f)), white, 0.5f);
    return img;
}

// A wrapped candy: striped sweet, twisted wrapper ends, a gold ribbon at each twist.
Image Sugar(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    pen.Soft(Ellipse(pen.P(0.5f, 0.8f), pen.L(0.36f), pen.L(0.05f)), WithAlpha(black, 0.3f), 0.04f);
    const Color pink = Hex(0xFF7FB8), pinkDark = Hex(0xB83A78);
    // `side` mirrors one wrapper end to the left and right. The inner point, 0.2 from the middle,
    // lies under the sweet of radius 0.24 painted afterwards, so the join is hidden; the point at
    // 0.42 makes the notch between the two tips.
    for (float side : {-1.0f, 1.0f}) {
        const Shape end = Polygon({pen.P(0.5f + side * 0.2f, 0.5f), pen.P(0.5f + side * 0.46f, 0.3f), pen.P(0.5f + side * 0.42f, 0.5f),
                                   pen.P(0.5f + side * 0.46f, 0.7f)});
        pen.Fill(end, Linear(pen.P(0.5f, 0.3f), pen.P(0.5f, 0.7f), {{0, Hex(0xFFD1E6)}, {1, pink}}));
        pen.Fill(Outline(end, pen.L(0.015f)), pinkDark);
    }
    const Shape body = Circle(pen.P(0.5f, 0.5f), pen.L(0.24f));
    pen.Fill(body, white);
    // Seven slanted stripes, 0.08 wide and 0.1 apart, each shifted 0.04 to the left from top to
    // bottom. They are taller than the sweet and Intersect trims them to its circle.
    for (int i = -3; i <= 3; ++i) {
        const float x = 0.5f + static_cast<float>(i) * 0.1f;
        pen.Fill(Intersect(body, Polygon({pen.P(x - 0.02f, 0.2f), pen.P(x + 0.06f, 0.2f), pen.P(x + 0.02f, 0.8f), pen.P(x - 0.06f, 0.8f)})),
                 pink);
    }
    // Shades the stripes and the white between them together, so it has to come after both. It is
    // clear at the upper left and half opaque towards the rim.
    pen.Fill(body, Radial(pen.P(0.42f, 0.4f), pen.L(0.3f), {{0, WithAlpha(white, 0)}, {1, WithAlpha(pinkDark, 0.5f)}}));
    pen.Fill(Outline(body, pen.L(0.018f)), pinkDark);
    const Paint gold = Linear(pen.P(0.5f, 0.4f), pen.P(0.5f, 0.6f), {{0, Hex(0xFFE27A)}, {1, Hex(0xC98A0C)}});
    for (float side : {-1.0f, 1.0f}) {
        // The bands lie 0.25 from the middle, across the sweet's rim at 0.24, so they cover the
        // place where the wrapper ends come out.
        const float x = 0.5f + side * 0.25f;
        const Shape band = RoundedRect(pen.L(x - 0.03f), pen.L(0.42f), pen.L(x + 0.03f), pen.L(0.58f), pen.L(0.02f));
        pen.Fill(band, gold);
        pen.Fill(Outline(band, pen.L(0.01f)), Hex(0x8A5A05));
    }
    pen.Fill(Ellipse(pen.P(0.42f, 0.36f), pen.L(0.08f), pen.L(0.04f)), white, 0.7f);
    return img;
}

// The cell tile, with the 1 px inner highlight at its top-left edges.
Image SlotEmpty(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    // The inset is in pixels, not cell units, so the margin around the tile stays one pixel at any
    // cell size.
    const float inset = 1, r = pen.L(0.12f);
    const float size = static_cast<float>(px);
    const Shape tile = RoundedRect(inset, inset, size - inset, size - inset, r);
    pen.Fill(tile, Linear({0, 0}, {size, size}, {{0, Hex(0x332A66)}, {1, Hex(0x2A2257)}}));
    // The thin line follows the whole tile just inside its edge; the triangle over the upper-left
    // half cuts away the part along the right and bottom edges.
    pen.Fill(Intersect(Outline(Offset(tile, -1.5f), 1.0f), Polygon({{0, 0}, {size, 0}, {0, size}})), Hex(0xFFFFFF), 0.18f);
    return img;
}

// A bar of polished wood, one cell long.
Image Wall(int px) {
    // A seventh of a cell in whole pixels, 18 for a 128 pixel cell, with a floor of 4 so that very
    // small cells keep a bar that can be seen. Lengths along the bar use the pen; those across it
    // use `hf`.
    const int h = std::max(4, px / 7);
    Image img(px, h);
    const Pen pen{img, static_cast<float>(px)};
    const float hf = static_cast<float>(h);
    const Shape bar = RoundedRect(0.5f, 0.5f, static_cast<float>(px) - 0.5f, hf - 0.5f, hf * 0.45f);
    pen.Fill(bar, Linear({0, 0}, {0, hf}, {{0, Hex(0xC98B4F)}, {0.45f, Hex(0x8B5A2B)}, {1, Hex(0x5E3A18)}}));
    // Three grain lines at 0.35, 0.5 and 0.65 of the height, each sagging slightly in the middle.
    // Intersect keeps them inside the rounded bar.
    for (int i = 0; i < 3; ++i) {
        const float y = hf * (0.35f + 0.15f * static_cast<float>(i));
        pen.Fill(Intersect(bar, Polyline({{pen.L(0.1f), y}, {pen.L(0.5f), y + hf * 0.05f}, {pen.L(0.9f), y}}, 1.0f)),
                 Hex(0x5E3A18), 0.4f);
    }
    pen.Fill(RoundedRect(pen.L(0.06f), hf * 0.18f, pen.L(0.94f), hf * 0.32f, hf * 0.07f), white, 0.45f);
    return img;
}

// Jelly: stronger pink for each layer; past three, small beads count the extra layers.
Image Jelly(int px, int level) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    // Levels 1 to 3 give 0.35, 0.55 and 0.75. After that each layer adds just 0.03, so level 9 has
    // 0.93 and what lies underneath still shows a little; the cap matters from level 10 on.
    const float opacity = level <= 3 ? 0.15f + 0.2f * static_cast<float>(level) : std::min(0.95f, 0.75f + 0.03f * static_cast<float>(level - 3));
    const Shape square = RoundedRect(pen.L(0.04f), pen.L(0.04f), pen.L(0.96f), pen.L(0.96f), pen.L(0.2f));
    const Color pink = Hex(0xFF6FB5);
    pen.Fill(square, Linear(pen.P(0, 0), pen.P(0, 1), {{0, WithAlpha(Hex(0xFF9ACB), opacity)}, {1, WithAlpha(pink, opacity)}}));
    pen.Fill(Outline(square, pen.L(0.02f)), Hex(0xC23C82), std::min(1.0f, opacity + 0.2f));
    std::vector<Point> wobble;
    for (int i = 0; i <= 16; ++i) {
        const float t = static_cast<float>(i) / 16.0f;
        wobble.push_back(pen.P(0.18f + 0.5f * t, 0.14f + 0.025f * std::sin(t * 3 * pi)));
    }
    pen.Fill(Polyline(wobble, pen.L(0.05f)), white, 0.55f);
    // Does nothing up to level 3. Level 5 draws two beads, at 0.2 and 0.3 of the width; level 9
    // draws six, the last at 0.7.
    for (int i = 0; i < level - 3; ++i)
        pen.Fill(Circle(pen.P(0.2f + 0.1f * static_cast<float>(i), 0.84f), pen.L(0.03f)), white, 0.8f);
    return img;
}

// Ice crate: clear, then frosted, then cracked; each level its own cracks.
Image Block(int px, int level) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const Shape crate = RoundedRect(pen.L(0.05f), pen.L(0.05f), pen.L(0.95f), pen.L(0.95f), pen.L(0.1f));
    const float frost = level == 1 ? 0.45f : level == 2 ? 0.7f : 0.85f;
    pen.Fill(crate, Linear(pen.P(0, 0), pen.P(1, 1), {{0, WithAlpha(Hex(0xE8F7FF), frost)}, {1, WithAlpha(Hex(0x7FC4F0), frost)}}));
    if (level >= 2) {
        // The seed depends on the level, so levels 2 and 3 get different specks instead of one
        // pattern under different cracks.
        Lcg rng{static_cast<uint32_t>(31 * level)};
        for (int i = 0; i < 40; ++i)
            pen.Fill(Circle(pen.P(0.1f + rng.Next() * 0.8f, 0.1f + rng.Next() * 0.8f), pen.L(0.01f + rng.Next() * 0.02f)), white, 0.5f);
    }
    const Shape frame = Outline(Offset(crate, -pen.L(0.06f)), pen.L(0.05f));
    pen.Fill(frame, Hex(0xBFE6FF), 0.85f);
    pen.Fill(Outline(crate, pen.L(0.02f)), Hex(0x3A7FB8));
    // The two braces are cut to the inside of the crate, so their ends stop at the frame.
    pen.Fill(Intersect(Offset(crate, -pen.L(0.06f)), Union(Polyline({pen.P(0.1f, 0.1f), pen.P(0.9f, 0.9f)}, pen.L(0.05f)),
                                                         Polyline({pen.P(0.9f, 0.1f), pen.P(0.1f, 0.9f)}, pen.L(0.05f)))),
             Hex(0xBFE6FF), 0.6f);
    // Crack lines in cell units, one list for each level; the first is empty because level 1 is
    // whole. At level 3 the shorter lines begin on corner points of the first one, such as (0.38,
    // 0.3), so they read as branches. Move a corner and its branch has to move with it.
    const std::vector<std::vector<Point>> cracks[] = {
        {},
        {{{0.62f, 0.1f}, {0.55f, 0.3f}, {0.66f, 0.42f}, {0.58f, 0.6f}}},
        {{{0.3f, 0.08f}, {0.38f, 0.3f}, {0.28f, 0.48f}, {0.42f, 0.7f}, {0.36f, 0.92f}},
         {{0.38f, 0.3f}, {0.6f, 0.36f}, {0.72f, 0.28f}, {0.92f, 0.34f}},
         {{0.28f, 0.48f}, {0.1f, 0.56f}},
         {{0.42f, 0.7f}, {0.64f, 0.66f}, {0.8f, 0.82f}}},
    };
    // The clamp keeps the index inside the table: levels below 1 use the empty list and levels
    // above 3 the last one.
    for (const std::vector<Point>& crack : cracks[std::clamp(level, 1, 3) - 1]) {
        std::vector<Point> pts;
        for (const Point& p : crack) pts.push_back(pen.P(p.x, p.y));
        // The wide white line goes under the narrow blue one and remains visible as a bright edge
        // on both sides.
        pen.Fill(Polyline(pts, pen.L(0.035f)), white, 0.9f);
        pen.Fill(Polyline(pts, pen.L(0.015f)), Hex(0x1F5C99));
    }
    pen.Fill(Ellipse(pen.P(0.26f, 0.2f), pen.L(0.12f), pen.L(0.04f)), white, 0.6f);
    return img;
}

// A cage of vines over the piece: a ring of stems, two crossing stems, leaves.
Image Branch(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const Color vine = Hex(0x3E8E2E), vineDark = Hex(0x1E4F16), leaf = Hex(0x6FCB4A);
    std::vector<Shape> stems;
    // One wavy line is turned onto the four sides: along the top, down the right, back along the
    // bottom and up the left. `a` is the distance from the edge and `b` the way along it. Adding
    // `k` to the wave's phase keeps the sides from looking alike.
    for (int k = 0; k < 4; ++k) {
        std::vector<Point> pts;
        for (int i = 0; i <= 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            const float wave = 0.025f * std::sin(t * 4 * pi + static_cast<float>(k));
            const float a = 0.08f + wave, b = 0.08f + 0.84f * t;
            const Point p = k == 0 ? Point{b, a} : k == 1 ? Point{1 - a, b} : k == 2 ? Point{1 - b, 1 - a} : Point{a, 1 - b};
            pts.push_back(pen.P(p.x, p.y));
        }
        stems.push_back(Polyline(pts, pen.L(0.06f)));
    }
    stems.push_back(Polyline({pen.P(0.1f, 0.1f), pen.P(0.35f, 0.4f), pen.P(0.65f, 0.6f), pen.P(0.9f, 0.9f)}, pen.L(0.045f)));
    stems.push_back(Polyline({pen.P(0.9f, 0.1f), pen.P(0.6f, 0.35f), pen.P(0.4f, 0.65f), pen.P(0.1f, 0.9f)}, pen.L(0.045f)));
    // Each stem gets its shadow, fill and outline before the next begins, so later stems cast
    // shadows on earlier ones and seem to pass over them. Joining them into one shape would lose
    // that.
    for (const Shape& stem : stems) {
        pen.Soft(stem, WithAlpha(black, 0.35f), 0.02f);
        pen.Fill(stem, Linear(pen.P(0, 0), pen.P(1, 1), {{0, Hex(0x5DB33F)}, {1, vine}}));
        pen.Fill(Outline(stem, pen.L(0.012f)), vineDark);
    }
    const Point leaves[] = {{0.3f, 0.08f}, {0.7f, 0.92f}, {0.92f, 0.4f}, {0.08f, 0.62f}, {0.5f, 0.5f}, {0.75f, 0.1f}, {0.2f, 0.9f}};
    for (const Point& l : leaves) {
        const Shape leafShape = Ellipse(pen.P(l.x, l.y), pen.L(0.06f), pen.L(0.035f));
        pen.Fill(leafShape, leaf);
        pen.Fill(Outline(leafShape, pen.L(0.01f)), vineDark);
    }
    return img;
}

// Dark thorny moss with small red berries.
Image Weed(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    Shape moss = Circle(pen.P(0.5f, 0.55f), pen.L(0.3f));
    const Point lumps[] = {{0.3f, 0.4f}, {0.68f, 0.38f}, {0.28f, 0.7f}, {0.72f, 0.7f}, {0.5f, 0.3f}, {0.5f, 0.78f}};
    for (const Point& l : lumps) moss = Union(std::move(moss), Circle(pen.P(l.x, l.y), pen.L(0.18f)));
    std::vector<Point> thorns;
    // Fourteen corners alternating between radius 0.47 and 0.36 make seven spikes. They are joined
    // to the lumps before any painting, so one shadow, gradient and outline go round the whole
    // plant.
    for (int i = 0; i < 14; ++i) {
        const float a = 2 * pi * static_cast<float>(i) / 14.0f;
        const float r = i % 2 == 0 ? 0.47f : 0.36f;
        thorns.push_back(pen.P(0.5f + r * std::cos(a), 0.54f + r * std::sin(a)));
    }
    moss = Union(std::move(moss), Polygon(thorns));
    pen.Soft(moss, WithAlpha(black, 0.4f), 0.04f);
    pen.Fill(moss, Radial(pen.P(0.38f, 0.36f), pen.L(0.55f), {{0, Hex(0x3F7A2A)}, {0.6f, Hex(0x1F4A18)}, {1, Hex(0x0E2A0A)}}));
    pen.Fill(Outline(moss, pen.L(0.015f)), Hex(0x0A1F08));
    Lcg rng{11};
    for (int i = 0; i < 30; ++i)
        pen.Fill(Circle(pen.P(0.25f + rng.Next() * 0.5f, 0.3f + rng.Next() * 0.5f), pen.L(0.012f)), Hex(0x5E9E3A), 0.6f);
    const Point berries[] = {{0.38f, 0.45f}, {0.62f, 0.5f}, {0.48f, 0.68f}, {0.7f, 0.72f}};
    for (const Point& b : berries) {
        const Point c = pen.P(b.x, b.y);
        pen.Fill(Circle(c, pen.L(0.05f)), Radial({c.x - pen.L(0.02f), c.y - pen.L(0.02f)}, pen.L(0.07f), {{0, Hex(0xFF6B6B)}, {1, Hex(0x8A0F0F)}}));
        pen.Fill(Circle({c.x - pen.L(0.017f), c.y - pen.L(0.017f)}, pen.L(0.013f)), white, 0.8f);
    }
    return img;
}

// A swirl of three arms around a glowing centre.
Image Swirl(int px, Color light, Color base) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    pen.Soft(Circle(pen.P(0.5f, 0.5f), pen.L(0.36f)), WithAlpha(base, 0.5f), 0.06f);
    // The arms start 120 degrees apart. Along its 24 steps each one turns by 1.6 pi, or 288
    // degrees, while its radius grows from 0.05 to 0.39 of a cell.
    for (int arm = 0; arm < 3; ++arm) {
        std::vector<Point> pts;
        for (int i = 0; i <= 24; ++i) {
            const float t = static_cast<float>(i) / 24.0f;
            const float a = 2 * pi * static_cast<float>(arm) / 3.0f + t * 1.6f * pi;
            const float r = 0.05f + 0.34f * t;
            pts.push_back(pen.P(0.5f + r * std::cos(a), 0.5f + r * std::sin(a)));
        }
        const Shape s = Polyline(pts, pen.L(0.07f));
        pen.Fill(s, Radial(pen.P(0.5f, 0.5f), pen.L(0.4f), {{0, light}, {1, base}}));
        pen.Fill(Outline(s, pen.L(0.012f)), Scaled(base, 0.5f), 0.8f);
    }
    pen.Fill(Circle(pen.P(0.5f, 0.5f), pen.L(0.07f)), white, 0.9f);
    return img;
}

// The sugar exit: a gold arrow pointing down out of the board.
Image SugarDrop(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const Shape arrow = Offset(Polygon({pen.P(0.38f, 0.12f), pen.P(0.62f, 0.12f), pen.P(0.62f, 0.5f), pen.P(0.8f, 0.5f),
                                        pen.P(0.5f, 0.86f), pen.P(0.2f, 0.5f), pen.P(0.38f, 0.5f)}),
                               pen.L(0.03f));
    pen.Soft(arrow, WithAlpha(black, 0.35f), 0.04f);
    pen.Fill(arrow, Linear(pen.P(0, 0.1f), pen.P(0, 0.9f), {{0, Hex(0xFFE27A)}, {1, Hex(0xD9920C)}}));
    pen.Fill(Outline(arrow, pen.L(0.02f)), Hex(0x8A5A05));
    pen.Fill(RoundedRect(pen.L(0.42f), pen.L(0.16f), pen.L(0.47f), pen.L(0.46f), pen.L(0.02f)), white, 0.55f);
    return img;
}

// Shared by the filled and the empty star so that both have the same outline and place in the
// cell. The spikes reach 0.42 and the growth of 0.05 rounds them.
Shape StarShape(const Pen& pen) {
    return Offset(Polygon(StarPoints(pen.P(0.5f, 0.54f), pen.L(0.42f), pen.L(0.2f), 5)), pen.L(0.05f));
}

Image Star(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const Shape star = StarShape(pen);
    pen.Soft(star, WithAlpha(black, 0.3f), 0.04f);
    pen.Fill(star, Linear(pen.P(0, 0.1f), pen.P(0, 0.95f), {{0, Hex(0xFFD54A)}, {1, Hex(0xF2A20C)}}));
    pen.Fill(Outline(star, pen.L(0.025f)), Hex(0xA8660A));
    pen.Fill(Ellipse(pen.P(0.4f, 0.36f), pen.L(0.07f), pen.L(0.035f)), white, 0.85f);
    return img;
}

Image StarEmpty(int px) {
    Image img = Cell(px);
    const Pen pen{img, static_cast<float>(px)};
    const Shape star = StarShape(pen);
    pen.Fill(star, Hex(0x1B1440), 0.6f);
    pen.Fill(Outline(star, pen.L(0.04f)), Hex(0x4A3A2A));
    return img;
}

// A green "go" button face over its darker lip; width three cells.
Image Button(int px) {
    const int w = px * 3, h = px;
    Image img(w, h);
    const Pen pen{img, static_cast<float>(px)};
    // The part of the base that shows below the face: 9 pixels for a 128 pixel cell, and never
    // less than 2.
    const float lip = std::max(2.0f, pen.L(6.0f / 128.0f) * 1.5f);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float face = fh * 0.8f;
    const float r = face * 0.4f;
    // The same shape as the face moved down by `lip` and painted first, so only its lower edge
    // remains in view. The face takes 0.8 of the height, which leaves room for it.
    const Shape base = RoundedRect(2, 2 + lip, fw - 2, face + lip, r);
    pen.Fill(base, Hex(0x1E7A28));
    const Shape top = RoundedRect(2, 2, fw - 2, face, r);
    pen.Fill(top, Linear({0, 2}, {0, face}, {{0, Hex(0x7EE05A)}, {1, Hex(0x2FA83A)}}));
    pen.Fill(RoundedRect(fw * 0.06f, face * 0.1f, fw * 0.94f, face * 0.42f, face * 0.16f), white, 0.25f);
    pen.Fill(Outline(top, 1.5f), Hex(0x1E7A28), 0.8f);
    return img;
}

// A cream card with a violet title ribbon and a soft shadow; four by five cells.
Image Panel(int px) {
    const int w = px * 4, h = px * 5;
    Image img(w, h);
    const Pen pen{img, static_cast<float>(px)};
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // `m` is the margin between the picture's edge and the card. It gives the shadow room, and the
    // ribbon rises 0.08 of a cell above the card into it.
    const float m = pen.L(0.2f), r = pen.L(0.25f);
    const Shape card = RoundedRect(m, m, fw - m, fh - m, r);
    // A card this large is feathered rather than blurred: the same soft edge, at a fraction of the cost.
    pen.Fill(Feather(Offset(card, pen.L(0.02f)), pen.L(0.3f)), black, 0.35f);
    pen.Fill(card, Hex(0xFFF6E5));
    pen.Fill(Outline(card, 2), Hex(0xE6D3B0));
    const Shape ribbon = RoundedRect(m + pen.L(0.3f), m - pen.L(0.08f), fw - m - pen.L(0.3f), m + pen.L(0.45f), pen.L(0.12f));
    pen.Fill(ribbon, Linear({0, m}, {0, m + pen.L(0.45f)}, {{0, Hex(0xB07CFF)}, {1, Hex(0x6A2BC9)}}));
    pen.Fill(RoundedRect(m + pen.L(0.4f), m - pen.L(0.03f), fw - m - pen.L(0.4f), m + pen.L(0.12f), pen.L(0.06f)), white, 0.3f);
    return img;
}

// The twilight backdrop with faint bokeh; nine by sixteen, the screen's shape.
Image Background(int px) {
    // Four and a half cells by eight, so 576 by 1024 for a 128 pixel cell. The multiplication
    // comes before the integer division so that an odd cell size loses no more than half a pixel.
    const int w = px * 9 / 2, h = px * 8;
    Image img(w, h);
    const Pen pen{img, static_cast<float>(px)};
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The gradient is one colour a row, so it is written a row at a time.
    const Paint sky = Linear({0, 0}, {0, fh}, {{0, Hex(0x1B1440)}, {1, Hex(0x3A1F6B)}});
    for (int y = 0; y < h; ++y) {
        // Samples at the middle of the pixel row. The gradient runs straight down, so any x gives
        // the same colour and 0 will do.
        const Color c = sky.At(0, static_cast<float>(y) + 0.5f);
        const uint8_t row[4] = {static_cast<uint8_t>(c.r * 255 + 0.5f), static_cast<uint8_t>(c.g * 255 + 0.5f),
                                static_cast<uint8_t>(c.b * 255 + 0.5f), 255};
        for (int x = 0; x < w; ++x) std::copy_n(row, 4, img.At(x, y));
    }
    Lcg rng{3};
    // These circles must follow the sky, because the rows above overwrite pixels rather than blend
    // with them. Centres may fall anywhere, so some circles run over the edge; their last gradient
    // stop is fully clear, which hides the rim.
    for (int i = 0; i < 14; ++i) {
        const Point c{rng.Next() * fw, rng.Next() * fh};
        const float r = pen.L(0.3f + rng.Next() * 0.7f);
        pen.Fill(Circle(c, r), Radial(c, r, {{0, WithAlpha(Hex(0xB9A0FF), 0.10f)}, {0.8f, WithAlpha(Hex(0xB9A0FF), 0.06f)}, {1, WithAlpha(Hex(0xB9A0FF), 0.0f)}}));
    }
    return img;
}

}  // namespace draw
}  // namespace

// Cells smaller than 8 pixels are raised to 8, and everything is drawn and measured with the
// raised value, not with the argument.
GamePictures::GamePictures(int cellPixels, float cellWorldUnits) : cell_(std::max(8, cellPixels)), cellWorld_(cellWorldUnits) {
    const int px = cell_;
    // An id and the closure that draws it. The closures copy what they need, including the loop
    // counters, because they run after the loops have ended. They take the local `px` and so do
    // not depend on this object.
    std::vector<std::pair<std::string, std::function<Image()>>> jobs;
    const char* const kinds[] = {"SimpleChip", "SimpleBomb", "CrossBomb", "ColorBomb"};
    // Runs parallel to `kinds`: the same index must name and draw the same kind of piece.
    Image (*const kindDrawers[])(int, int) = {draw::SimpleChip, draw::SimpleBomb, draw::CrossBomb, draw::ColorBomb};
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 6; ++c)
            jobs.emplace_back(kinds[k] + FieldAssistant::chipTypes[static_cast<size_t>(c)], [=] { return kindDrawers[k](px, c); });
    jobs.emplace_back("Stone", [=] { return draw::Stone(px); });
    jobs.emplace_back("Sugar", [=] { return draw::Sugar(px); });
    jobs.emplace_back("SlotEmpty", [=] { return draw::SlotEmpty(px); });
    jobs.emplace_back("Wall", [=] { return draw::Wall(px); });
    for (int i = 1; i <= 9; ++i) jobs.emplace_back("Jelly" + std::to_string(i), [=] { return draw::Jelly(px, i); });
    for (int i = 1; i <= 3; ++i) jobs.emplace_back("Block" + std::to_string(i), [=] { return draw::Block(px, i); });
    jobs.emplace_back("Branch", [=] { return draw::Branch(px); });
    jobs.emplace_back("Weed", [=] { return draw::Weed(px); });
    jobs.emplace_back("TeleportIn", [=] { return draw::Swirl(px, Hex(0xE0C8FF), Hex(0x8A3CF0)); });
    jobs.emplace_back("TeleportOut", [=] { return draw::Swirl(px, Hex(0xC8FAFF), Hex(0x1FB8D9)); });
    jobs.emplace_back("SugarDrop", [=] { return draw::SugarDrop(px); });
    jobs.emplace_back("Star", [=] { return draw::Star(px); });
    jobs.emplace_back("StarEmpty", [=] { return draw::StarEmpty(px); });
    jobs.emplace_back("Button", [=] { return draw::Button(px); });
    jobs.emplace_back("Panel", [=] { return draw::Panel(px); });
    jobs.emplace_back("Background", [=] { return draw::Background(px); });

    // Each picture is drawn on its own, so spreading them over threads changes no pixel.
    std::vector<Image> images(jobs.size());
    // Shared by all the workers; each increment hands out a number once, so no two threads draw
    // the same picture or write the same element of `images`. That vector has its full size before
    // any thread starts and is not resized while they run.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // Last first: the large pictures are at the end, and starting them early keeps the threads even.
        for (size_t k = next++; k < jobs.size(); k = next++) images[jobs.size() - 1 - k] = jobs[jobs.size() - 1 - k].second();
    };
    // hardware_concurrency may return 0 when the count is unknown, and the lower bound turns that
    // into one thread.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    // Starts one thread fewer than the total because the calling thread works through the list as
    // well; with a total of 1 no thread is started.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    // The workers hold references to the locals `jobs`, `images` and `next`, so they must all have
    // finished before the results are moved out or the constructor returns.
    for (std::thread& t : pool) t.join();
    // Storing happens on one thread and in list order, so `order_` is the same on every run no
    // matter which picture was finished first.
    for (size_t i = 0; i < jobs.size(); ++i) Add(std::move(jobs[i].first), std::move(images[i]));
}

// The id is copied into the order list before it is moved into the map, and the two lines must
// stay that way round. A repeated id would replace the picture but appear twice in the list.
void GamePictures::Add(std::string id, Image image) {
    order_.push_back(id);
    pictures_[std::move(id)] = std::move(image);
}

// Returns null for an unknown id. Otherwise the pointer leads to the picture kept in this object,
// so it must not be used after the object is gone.
const Image* GamePictures::Find(std::string_view id) const {
    const auto it = pictures_.find(id);
    return it == pictures_.end() ? nullptr : &it->second;
}

// Scales by the picture's width in cells: the button, three cells wide, gives three times the
// world size of a cell. An unknown id gives 0.
float GamePictures::WorldWidth(std::string_view id) const {
    const Image* image = Find(id);
    return image ? static_cast<float>(image->width) / static_cast<float>(cell_) * cellWorld_ : 0.0f;
}

// Lays the pictures out in rows of square tiles with a gap around each. The row count is rounded
// up: 50 pictures in 8 columns need (50 + 7) / 8 = 7 rows. A column count below 1 is taken as 1,
// which also avoids dividing by zero.
Image ContactSheet(const GamePictures& pictures, int columns) {
    const int tile = pictures.CellPixels(), gap = std::max(2, tile / 16);
    columns = std::max(1, columns);
    const int count = static_cast<int>(pictures.Ids().size());
    const int rows = (count + columns - 1) / columns;
    Image sheet(columns * (tile + gap) + gap, rows * (tile + gap) + gap);
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i] = 0x1B, sheet.rgba[i + 1] = 0x14, sheet.rgba[i + 2] = 0x40, sheet.rgba[i + 3] = 255;
    }
    for (int n = 0; n < count; ++n) {
        // The lookup is used without a null check because Add puts every id in the list and in the
        // map together.
        const Image& pic = *pictures.Find(pictures.Ids()[static_cast<size_t>(n)]);
        const int ox = gap + (n % columns) * (tile + gap), oy = gap + (n / columns) * (tile + gap);
        Fill(sheet, RoundedRect(static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(ox + tile), static_cast<float>(oy + tile), 4),
             Solid(Hex(0x2E2460)));
        // Box-filtered downscale keeps the large pictures readable in one tile.
        const int longest = std::max(pic.width, pic.height);
        // Pictures are only ever made smaller, by their longer side. In a 64 pixel tile a button
        // of 192 by 64 becomes 64 by 21, and a single-cell picture keeps its size.
        const float scale = longest > tile ? static_cast<float>(tile) / static_cast<float>(longest) : 1.0f;
        const int w = std::max(1, static_cast<int>(static_cast<float>(pic.width) * scale));
        const int h = std::max(1, static_cast<int>(static_cast<float>(pic.height) * scale));
        Image scaled(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The block of source pixels behind one target pixel: shrinking 192 to 64, x = 5
                // covers columns 15 to 17. The max keeps every block at least one pixel wide and
                // high, so the area below is never zero.
                const int sx0 = x * pic.width / w, sx1 = std::max(sx0 + 1, (x + 1) * pic.width / w);
                const int sy0 = y * pic.height / h, sy1 = std::max(sy0 + 1, (y + 1) * pic.height / h);
                float acc[4] = {0, 0, 0, 0};
                for (int sy = sy0; sy < sy1; ++sy) {
                    for (int sx = sx0; sx < sx1; ++sx) {
                        const uint8_t* p = pic.At(sx, sy);
                        const float a = p[3] / 255.0f;
                        // Colours are weighted by their alpha, so clear pixels, whatever colour
                        // they hold, do not tint the edges.
                        for (int k = 0; k < 3; ++k) acc[k] += p[k] * a;
                        acc[3] += a;
                    }
                }
                const float area = static_cast<float>((sx1 - sx0) * (sy1 - sy0));
                uint8_t* q = scaled.At(x, y);
                // Dividing by the summed alpha undoes the weighting, while the alpha itself is
                // averaged over the whole block. One opaque white pixel among three clear ones
                // gives colour 255 and alpha 64. A fully clear block has nothing to divide by and
                // gets 0.
                for (int k = 0; k < 3; ++k) q[k] = acc[3] > 0 ? static_cast<uint8_t>(std::lround(acc[k] / acc[3])) : 0;
                q[3] = static_cast<uint8_t>(std::lround(acc[3] / area * 255.0f));
            }
        }
        // The picture is copied, centred in its tile, onto a layer as large as the sheet, so
        // Composite needs no offset. After scaling it is no larger than the tile, so the row
        // copies stay inside the layer.
        Image placed(sheet.width, sheet.height);
        const int px0 = ox + (tile - w) / 2, py0 = oy + (tile - h) / 2;
        for (int y = 0; y < h; ++y)
            std::copy_n(scaled.At(0, y), static_cast<size_t>(w) * 4, placed.At(px0, py0 + y));
        Composite(sheet, placed);
    }
    return sheet;
}

namespace {
// Lets unique_ptr close the file on each way out of WritePng. unique_ptr does not call it for a
// null pointer, so a failed open needs no special case.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
}  // namespace

// An empty optional means success; otherwise the text says what went wrong.
std::optional<std::string> WritePng(const Image& image, const std::filesystem::path& file) {
    if (image.width <= 0 || image.height <= 0) return "the picture is empty";
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    std::unique_ptr<FILE, FileCloser> f(std::fopen(file.c_str(), "wb"));
    if (!f) return "cannot open " + file.string() + " for writing";
    // The first 0 says that the data is already 8 bits a channel, the second that rows follow each
    // other without padding, and the null that there is no colour map. On failure libpng leaves
    // its reason in `message`.
    if (!png_image_write_to_stdio(&png, f.get(), 0, image.rgba.data(), 0, nullptr))
        return "cannot write " + file.string() + ": " + png.message;
    // Data may still be waiting in the stream's buffer, and the closer ignores the result of
    // fclose, so a full disk has to be noticed here.
    if (std::fflush(f.get()) != 0) return "cannot write " + file.string();
    return std::nullopt;
}

// Gives no picture if the file cannot be opened, is not a PNG or breaks off partway; the caller
// does not learn which.
std::optional<Image> ReadPng(const std::filesystem::path& file) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, file.c_str())) return std::nullopt;
    // Must be set between the two read calls: the first fills in the file's own format, and the
    // second converts to the one asked for, so palette or grey files also arrive as 8-bit RGBA.
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        // Releases whatever libpng still holds for the read. A successful finish has already done
        // so, which is why the normal path has no such call.
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}
