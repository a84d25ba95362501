/*
 * Draws smooth-edged shapes into 8-bit RGBA images on the CPU. A shape is a function giving the
 * signed distance to its edge in pixels, negative inside and positive outside, plus a box that
 * bounds the drawing work. The combining functions wrap those of their inputs, so nothing is drawn
 * until Fill samples the result at pixel centres, turns distance into coverage and blends the
 * paint's colour over what is there. Later calls therefore cover earlier ones. Colours keep
 * straight alpha, not multiplied into red, green and blue, except inside Blur.
 */
#include "content/Raster.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace raster {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Squared distance from p to the segment, so callers comparing many segments need just one square
// root at the end. Clamping t keeps the nearest point between a and b; a segment of zero length
// counts as the point a.
float SegmentDistance2(Point p, Point a, Point b) {
    const float bx = b.x - a.x, by = b.y - a.y;
    const float px = p.x - a.x, py = p.y - a.y;
    const float len2 = bx * bx + by * by;
    const float t = len2 > 0 ? Clamp01((px * bx + py * by) / len2) : 0.0f;
    const float dx = px - bx * t, dy = py - by * t;
    return dx * dx + dy * dy;
}

// Adding a half rounds to the nearest byte, as the cast alone would cut downwards: 0.5 becomes
// 128. The clamp lets brightened colours above 1 through without wrapping.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f); }

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so 0xFF8000 gives 1,
// about 0.5 and 0. Higher bits are ignored; alpha comes separately.
Color Hex(uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// Mixes straight colours, so fade out to the same colour at alpha 0; a fade to transparent black
// would darken on the way.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Scaled(Color c, float brightness) { return {c.r * brightness, c.g * brightness, c.b * brightness, c.a}; }

Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

Shape Circle(Point c, float r) {
    return {[c, r](float x, float y) { return Length(x - c.x, y - c.y) - r; }, c.x - r, c.y - r, c.x + r, c.y + r};
}

Shape Ellipse(Point c, float rx, float ry) {
    // Scaling the unit circle's distance by the smaller radius keeps the rim ramp near one pixel wide.
    const float k = std::min(rx, ry);
    // The edge is exact but distances away from it are approximate. With radii 10 and 5, one pixel
    // beyond the long end gives (1.1 - 1) * 5 = 0.5, while one pixel beyond the short end gives 1.
    return {[c, rx, ry, k](float x, float y) { return (Length((x - c.x) / rx, (y - c.y) / ry) - 1.0f) * k; },
            c.x - rx, c.y - ry, c.x + rx, c.y + ry};
}

Shape RoundedRect(float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    // A radius larger than half a side is cut down, which turns the short sides into half circles.
    const float r = std::min({radius, hx, hy});
    return {[=](float x, float y) {
                // Folds the point into one quadrant and measures from the centre of that corner's
                // arc. For a 10 by 10 box with radius 2, the corner point gives q = (2, 2) and a
                // distance of 2.83 - 2 = 0.83, so it lies outside; the centre gives -3 - 2 = -5.
                const float qx = std::abs(x - cx) - hx + r, qy = std::abs(y - cy) - hy + r;
                return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
            },
            x0, y0, x1, y1};
}

// The outline closes itself from the last point to the first. An empty list gives a huge positive
// distance, so it draws nothing.
Shape Polygon(std::vector<Point> pts) {
    float x0 = pts.empty() ? 0 : pts[0].x, x1 = x0, y0 = pts.empty() ? 0 : pts[0].y, y1 = y0;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {[pts = std::move(pts)](float x, float y) {
                float best = 1e30f;
                bool inside = false;
                for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    const Point a = pts[j], b = pts[i];
                    best = std::min(best, SegmentDistance2({x, y}, a, b));
                    // Counts the edges crossed by a ray going right; an odd count means inside, so
                    // doubly enclosed areas of a self-crossing outline are holes. The first test
                    // also skips level edges, which keeps b.y - a.y from being zero in the
                    // division.
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
                }
                best = std::sqrt(best);
                return inside ? -best : best;
            },
            x0, y0, x1, y1};
}

// An open line with round ends and joints, since it covers what lies within half the width of any
// segment.
Shape Polyline(std::vector<Point> pts, float width) {
    const float h = width * 0.5f;
    float x0 = pts.empty() ? 0 : pts[0].x, x1 = x0, y0 = pts.empty() ? 0 : pts[0].y, y1 = y0;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {[pts = std::move(pts), h](float x, float y) {
                float best = 1e30f;
                for (size_t i = 1; i < pts.size(); ++i) best = std::min(best, SegmentDistance2({x, y}, pts[i - 1], pts[i]));
                // One point has no segment for the loop to visit, so it is measured directly and
                // becomes a round dot.
                if (pts.size() == 1) best = (x - pts[0].x) * (x - pts[0].x) + (y - pts[0].y) * (y - pts[0].y);
                return std::sqrt(best) - h;
            },
            x0 - h, y0 - h, x1 + h, y1 + h};
}

Shape Union(Shape a, Shape b) {
    const float x0 = std::min(a.x0, b.x0), y0 = std::min(a.y0, b.y0), x1 = std::max(a.x1, b.x1), y1 = std::max(a.y1, b.y1);
    return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) { return std::min(a(x, y), b(x, y)); },
            x0, y0, x1, y1};
}

Shape Intersect(Shape a, Shape b) {
    // Only the overlap of the boxes can be covered. Boxes far apart give x0 above x1, and Fill's
    // loops then run zero times.
    const float x0 = std::max(a.x0, b.x0), y0 = std::max(a.y0, b.y0), x1 = std::min(a.x1, b.x1), y1 = std::min(a.y1, b.y1);
    return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) { return std::max(a(x, y), b(x, y)); },
            x0, y0, x1, y1};
}

// Negating b's distance swaps its inside and outside. Cutting can only remove area, so a's box
// still bounds the result.
Shape Subtract(Shape a, Shape b) {
    const float x0 = a.x0, y0 = a.y0, x1 = a.x1, y1 = a.y1;
    return {[a = std::move(a.distance), b = std::move(b.distance)](float x, float y) { return std::max(a(x, y), -b(x, y)); },
            x0, y0, x1, y1};
}

Shape Offset(Shape s, float amount) {
    // Only growth enlarges the box. A negative amount shrinks the shape and leaves the box larger
    // than needed, which costs time but cuts nothing off.
    const float g = std::max(amount, 0.0f);
    return {[d = std::move(s.distance), amount](float x, float y) { return d(x, y) - amount; }, s.x0 - g, s.y0 - g,
            s.x1 + g, s.y1 + g};
}

// Dividing the distance stretches the edge ramp over width pixels, half on each side: with width
// 8, a point 2 pixels outside gets 0.5 - 0.25 = 0.25 coverage. Apply it last, because the result
// is no longer in pixels; a later Offset of 2 would move that edge by 16.
Shape Feather(Shape s, float width) {
    const float w = std::max(width, 1.0f), h = w * 0.5f;
    return {[d = std::move(s.distance), w](float x, float y) { return d(x, y) / w; }, s.x0 - h, s.y0 - h, s.x1 + h,
            s.y1 + h};
}

// The line straddles the edge: width 4 covers distances from -2 to 2, so half of it lies outside
// the original shape.
Shape Outline(Shape s, float width) {
    const float h = width * 0.5f;
    return {[d = std::move(s.distance), h](float x, float y) { return std::abs(d(x, y)) - h; }, s.x0 - h, s.y0 - h,
            s.x1 + h, s.y1 + h};
}

// Stops must be in ascending order of at. Positions before the first or after the last take that
// stop's colour. Two stops at the same position make a hard step from one colour to the other.
Color Paint::At(float x, float y) const {
    if (stops.empty()) return {0, 0, 0, 0};
    float t = 0;
    if (kind == Kind::Linear) {
        const float dx = p1.x - p0.x, dy = p1.y - p0.y;
        const float len2 = dx * dx + dy * dy;
        t = len2 > 0 ? ((x - p0.x) * dx + (y - p0.y) * dy) / len2 : 0.0f;
    } else if (kind == Kind::Radial) {
        t = radius > 0 ? Length(x - p0.x, y - p0.y) / radius : 0.0f;
    }
    if (kind == Kind::Solid || t <= stops.front().at) return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const float span = stops[i].at - stops[i - 1].at;
            // Rescales t to its place between the two stops: t = 0.3 between stops at 0.2 and 0.6
            // mixes in a quarter of the second.
            return Mix(stops[i - 1].color, stops[i].color, span > 0 ? (t - stops[i - 1].at) / span : 1.0f);
        }
    }
    return stops.back().color;
}

Paint Solid(Color c) { return {Paint::Kind::Solid, {{0, c}}, {}, {}, 1}; }
Paint Linear(Point from, Point to, std::vector<Stop> stops) {
    return {Paint::Kind::Linear, std::move(stops), from, to, 1};
}
Paint Radial(Point centre, float radius, std::vector<Stop> stops) {
    return {Paint::Kind::Radial, std::move(stops), centre, {}, radius};
}

float Coverage(const Shape& s, int x, int y) {
    // An edge through the pixel centre gives half coverage. Half a pixel inside reaches 1 and half
    // a pixel outside reaches 0, which makes a ramp one pixel wide.
    return Clamp01(0.5f - s.distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
}

void Fill(engine::Image& image, const Shape& shape, const Paint& paint, float opacity) {
    // The extra pixel leaves room for the half-covered rim beyond the box. Clamping to the image
    // lets shapes hang over its borders.
    const int x0 = std::max(0, static_cast<int>(std::floor(shape.x0 - 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(shape.y0 - 1)));
    const int x1 = std::min(image.width, static_cast<int>(std::ceil(shape.x1 + 1)));
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(shape.y1 + 1)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const float cover = Coverage(shape, x, y);
            if (cover <= 0) continue;
            const Color c = paint.At(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            const float sa = c.a * cover * opacity;
            if (sa <= 0) continue;
            uint8_t* px = image.At(x, y);
            if (sa >= 1.0f) {
                px[0] = ToByte(c.r), px[1] = ToByte(c.g), px[2] = ToByte(c.b), px[3] = 255;
                continue;
            }
            const float da = px[3] / 255.0f;
            const float oa = sa + da * (1 - sa);
            // Weights both colours by their alpha, then divides by the resulting alpha to get a
            // straight colour again. Over an empty pixel the source colour stays pure and only
            // alpha is partial. The division is sound because sa, and so oa, is above zero here.
            const auto blend = [&](float s, uint8_t d) { return (s * sa + d / 255.0f * da * (1 - sa)) / oa; };
            px[0] = ToByte(blend(c.r, px[0]));
            px[1] = ToByte(blend(c.g, px[1]));
            px[2] = ToByte(blend(c.b, px[2]));
            px[3] = ToByte(oa);
        }
    }
}

void Composite(engine::Image& dst, const engine::Image& src, float opacity) {
    // Pixels are paired by their place in the buffers, so both images need the same width to line
    // up.
    const size_t n = std::min(dst.rgba.size(), src.rgba.size());
    for (size_t i = 0; i < n; i += 4) {
        const float sa = src.rgba[i + 3] / 255.0f * opacity;
        if (sa <= 0) continue;
        const float da = dst.rgba[i + 3] / 255.0f;
        const float oa = sa + da * (1 - sa);
        for (size_t k = 0; k < 3; ++k)
            dst.rgba[i + k] = ToByte((src.rgba[i + k] / 255.0f * sa + dst.rgba[i + k] / 255.0f * da * (1 - sa)) / oa);
        dst.rgba[i + 3] = ToByte(oa);
    }
}

void Blur(engine::Image& image, int radius) {
    if (radius <= 0 || image.width == 0 || image.height == 0) return;
    const int w = image.width, h = image.height;
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<float> buf(row * static_cast<size_t>(h)), tmp(buf.size());
    for (size_t i = 0; i < buf.size(); i += 4) {
        const float a = image.rgba[i + 3] / 255.0f;
        // Colours are multiplied by alpha before averaging, so that transparent pixels add no
        // colour of their own and leave no dark fringe.
        for (size_t k = 0; k < 3; ++k) buf[i + k] = image.rgba[i + k] / 255.0f * a;
        buf[i + 3] = a;
    }
    // Three box passes of half the radius each way; edges repeat the border pixel.
    const int r = std::max(1, radius / 2);
    // Dividing by the window size keeps flat areas unchanged. Radius 8 gives r = 4, a window of
    // nine pixels and a reach of 12 over the three passes.
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    const auto clampIndex = [](int i, int n) { return static_cast<size_t>(std::clamp(i, 0, n - 1)); };
    std::vector<float> sum(row);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < h; ++y) {
            const float* in = &buf[static_cast<size_t>(y) * row];
            float* out = &tmp[static_cast<size_t>(y) * row];
            float acc[4] = {0, 0, 0, 0};
            // Fills the window around x = 0. Each later step adds the pixel entering on the right
            // and drops the one leaving on the left, so the cost does not grow with the radius.
            for (int i = -r; i <= r; ++i)
                for (size_t k = 0; k < 4; ++k) acc[k] += in[clampIndex(i, w) * 4 + k];
            for (int x = 0; x < w; ++x) {
                const size_t add = clampIndex(x + r + 1, w) * 4, drop = clampIndex(x - r, w) * 4;
                for (size_t k = 0; k < 4; ++k) {
                    out[static_cast<size_t>(x) * 4 + k] = acc[k] * scale;
                    acc[k] += in[add + k] - in[drop + k];
                }
            }
        }
        // Down the columns a whole row at a time, which keeps to the cache.
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int i = -r; i <= r; ++i) {
            const float* in = &tmp[clampIndex(i, h) * row];
            for (size_t j = 0; j < row; ++j) sum[j] += in[j];
        }
        for (int y = 0; y < h; ++y) {
            float* out = &buf[static_cast<size_t>(y) * row];
            const float* add = &tmp[clampIndex(y + r + 1, h) * row];
            const float* drop = &tmp[clampIndex(y - r, h) * row];
            for (size_t j = 0; j < row; ++j) {
                out[j] = sum[j] * scale;
                sum[j] += add[j] - drop[j];
            }
        }
    }
    for (size_t i = 0; i < buf.size(); i += 4) {
        const float a = buf[i + 3];
        // Undoes the multiplication by alpha; fully transparent pixels become black rather than
        // dividing by zero.
        for (size_t k = 0; k < 3; ++k) image.rgba[i + k] = a > 0 ? ToByte(buf[i + k] / a) : 0;
        image.rgba[i + 3] = ToByte(a);
    }
}

// Blends over what the image already holds, so call it before drawing the object that casts the
// shadow. A blurRadius of zero or less leaves the shape sharp.
void SoftShadow(engine::Image& image, const Shape& shape, Color color, int blurRadius) {
    // Only the shape's box, grown by the blur's reach, is drawn and blurred.
    const int reach = 3 * std::max(1, blurRadius / 2) + 2;
    const int x0 = std::max(0, static_cast<int>(std::floor(shape.x0)) - reach);
    const int y0 = std::max(0, static_cast<int>(std::floor(shape.y0)) - reach);
    const int x1 = std::min(image.width, static_cast<int>(std::ceil(shape.x1)) + reach);
    const int y1 = std::min(image.height, static_cast<int>(std::ceil(shape.y1)) + reach);
    if (x1 <= x0 || y1 <= y0) return;
    engine::Image layer(x1 - x0, y1 - y0);
    const float dx = static_cast<float>(x0), dy = static_cast<float>(y0);
    // Shifts the shape into the layer's own coordinates. It holds the caller's shape by reference,
    // so it must not outlive this call.
    const Shape moved{[&shape, dx, dy](float x, float y) { return shape.distance(x + dx, y + dy); }, shape.x0 - dx,
                      shape.y0 - dy, shape.x1 - dx, shape.y1 - dy};
    Fill(layer, moved, Solid(color));
    Blur(layer, blurRadius);
    for (int y = 0; y < layer.height; ++y) {
        for (int x = 0; x < layer.width; ++x) {
            const uint8_t* s = layer.At(x, y);
            const float sa = s[3] / 255.0f;
            if (sa <= 0) continue;
            uint8_t* d = image.At(x0 + x, y0 + y);
            const float da = d[3] / 255.0f;
            const float oa = sa + da * (1 - sa);
            for (int k = 0; k < 3; ++k) d[k] = ToByte((s[k] / 255.0f * sa + d[k] / 255.0f * da * (1 - sa)) / oa);
            d[3] = ToByte(oa);
        }
    }
}

}  // namespace raster
