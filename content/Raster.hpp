#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Image.hpp"

// A small anti-aliased rasteriser for the pictures drawn at start-up. Shapes
// are signed distance functions (negative inside, in pixels), so every edge
// gets the same one-pixel coverage ramp whatever the shape.
namespace raster {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};
// 0xRRGGBB with an opacity.
Color Hex(uint32_t rgb, float alpha = 1.0f);
Color Mix(Color a, Color b, float t);
Color Scaled(Color c, float brightness);  // brightness 0.9 darkens by 10 %
Color WithAlpha(Color c, float alpha);

struct Point {
    float x = 0, y = 0;
};

struct Shape {
    std::function<float(float, float)> distance;
    // Pixels outside this box are never touched (a margin for the ramp is added when filling).
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Shape Circle(Point centre, float radius);
Shape Ellipse(Point centre, float rx, float ry);
Shape RoundedRect(float x0, float y0, float x1, float y1, float radius);
// A closed polygon, either winding; self-crossing outlines use the even-odd rule.
Shape Polygon(std::vector<Point> points);
// A stroked open path with round ends.
Shape Polyline(std::vector<Point> points, float width);
Shape Union(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
// Grows the shape by `amount` pixels (shrinks when negative); rounds corners when growing.
Shape Offset(Shape s, float amount);
// The shape with its edge spread over `width` pixels: a cheap soft shadow for large shapes.
Shape Feather(Shape s, float width);
// The band of `width` pixels centred on the shape's outline.
Shape Outline(Shape s, float width);

struct Stop {
    float at;
    Color color;
};
// Solid, linear (from p0 to p1) or radial (centre p0, radius at the last stop).
struct Paint {
    enum class Kind { Solid, Linear, Radial } kind = Kind::Solid;
    std::vector<Stop> stops;
    Point p0, p1;
    float radius = 1;

    Color At(float x, float y) const;
};
Paint Solid(Color c);
Paint Linear(Point from, Point to, std::vector<Stop> stops);
Paint Radial(Point centre, float radius, std::vector<Stop> stops);

// Coverage of pixel (x, y) by the shape: 0 outside, 1 inside, between on the one-pixel rim.
float Coverage(const Shape& s, int x, int y);
// Blends the painted shape over the image (straight alpha, source over).
void Fill(engine::Image& image, const Shape& shape, const Paint& paint, float opacity = 1.0f);
// Source-over of a whole image of the same size.
void Composite(engine::Image& dst, const engine::Image& src, float opacity = 1.0f);
// Three box passes each way approximate a Gaussian of about this radius. Colour
// is blurred weighted by alpha, so transparent pixels bleed no black.
void Blur(engine::Image& image, int radius);
// The shape blurred into a shadow under what is drawn next.
void SoftShadow(engine::Image& image, const Shape& shape, Color color, int blurRadius);

}  // namespace raster
