/*
 * Builds filled shapes out of rectangles and triangles and passes them to a DrawList. RoundedQuad
 * works out the size and corner radius, then hands an unturned shape to UprightRoundedQuad, which
 * snaps it to whole pixels, and builds a turned one itself as a triangle fan. Strip makes two
 * triangles per segment of a path. No state is kept between calls.
 */
#include "platform/sdl/SdlShapes.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;

SDL_Vertex Vertex(Vector2 p, SDL_Color c) { return SDL_Vertex{{p.x, p.y}, c, {0, 0}}; }

// Unturned, the body is three rectangles the renderer fills fast and only the four
// corners are triangles; the software renderer draws large triangles slowly.
void UprightRoundedQuad(DrawList& list, Vector2 centre, float w, float h, float r, SDL_Color colour) {
    // On whole pixels, so that the pieces meet without a seam or a doubled line.
    const float x0 = std::round(centre.x - w / 2), x3 = std::round(centre.x + w / 2);
    const float y0 = std::round(centre.y - h / 2), y3 = std::round(centre.y + h / 2);
    // A quad 100 by 40 centred on (50, 20) has r 8, so x runs 0, 8, 92, 100 and y runs 0, 8, 32,
    // 40. The max keeps the middle from getting a negative width.
    const float x1 = std::round(x0 + r), x2 = std::max(x1, std::round(x3 - r));
    const float y1 = std::round(y0 + r), y2 = std::max(y1, std::round(y3 - r));
    const SDL_FRect body[3] = {{x1, y0, x2 - x1, y3 - y0}, {x0, y1, x1 - x0, y2 - y1}, {x2, y1, x3 - x2, y2 - y1}};
    list.SetDrawColor(colour);
    list.FillRects(body, 3);
    std::vector<SDL_Vertex> v;
    const Vector2 corners[4] = {{x2, y2}, {x1, y2}, {x1, y1}, {x2, y1}};
    // Radii come from the rounded edges rather than from r, so each arc ends exactly on the body's
    // sides.
    const Vector2 radii[4] = {{x3 - x2, y3 - y2}, {x1 - x0, y3 - y2}, {x1 - x0, y1 - y0}, {x3 - x2, y1 - y0}};
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s < 4; ++s) {
            // With y running down, angles grow clockwise: corner 0 sweeps from right to down,
            // which is why the corners start at the bottom right.
            const double a0 = (c * 90 + s * 22.5) * kPi / 180, a1 = (c * 90 + (s + 1) * 22.5) * kPi / 180;
            const Vector2 e0(static_cast<float>(std::cos(a0)), static_cast<float>(std::sin(a0)));
            const Vector2 e1(static_cast<float>(std::cos(a1)), static_cast<float>(std::sin(a1)));
            v.push_back(Vertex(corners[c], colour));
            v.push_back(Vertex(corners[c] + e0 * radii[c], colour));
            v.push_back(Vertex(corners[c] + e1 * radii[c], colour));
        }
    list.Geometry(v.data(), static_cast<int>(v.size()));
}

}  // namespace

SDL_Color ToSdl(const Color& c) {
    // Clamped first, as casting an out-of-range float to Uint8 is undefined; the added 0.5 rounds
    // to nearest, so 0.5 becomes 128.
    auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

void RoundedQuad(DrawList& list, Vector2 centre, Vector2 size, float degrees, SDL_Color colour) {
    const float w = std::abs(size.x), h = std::abs(size.y);
    if (w < 0.5f || h < 0.5f) return;
    const float r = std::min(w, h) * 0.2f;
    if (std::abs(degrees) < 0.01f) return UprightRoundedQuad(list, centre, w, h, r, colour);
    std::vector<Vector2> outline;
    const Vector2 corners[4] = {{w / 2 - r, h / 2 - r}, {-w / 2 + r, h / 2 - r}, {-w / 2 + r, -h / 2 + r}, {w / 2 - r, -h / 2 + r}};
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s <= 4; ++s) {
            const double a = (c * 90 + s * 22.5) * kPi / 180;
            outline.push_back(corners[c] + Vector2(std::cos(a), std::sin(a)) * r);
        }
    const double turn = degrees * kPi / 180;
    const float cs = static_cast<float>(std::cos(turn)), sn = static_cast<float>(std::sin(turn));
    std::vector<SDL_Vertex> v;
    const SDL_Vertex middle = Vertex(centre, colour);
    // The outline is convex, so a fan from the centre fills it; the modulo joins the last of the
    // 20 points to the first.
    for (size_t i = 0; i < outline.size(); ++i) {
        auto place = [&](Vector2 p) { return Vertex(centre + Vector2(p.x * cs - p.y * sn, p.x * sn + p.y * cs), colour); };
        v.push_back(middle);
        v.push_back(place(outline[i]));
        v.push_back(place(outline[(i + 1) % outline.size()]));
    }
    list.Geometry(v.data(), static_cast<int>(v.size()));
}

void Strip(DrawList& list, const std::vector<Vector2>& points, const std::vector<float>& widths,
           const std::vector<SDL_Color>& colours) {
    std::vector<SDL_Vertex> v;
    // Written as i + 1 < size because size() - 1 would wrap round for an empty path. widths and
    // colours need an entry for each point.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Vector2 d = points[i + 1] - points[i];
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Coinciding points have no direction, and the normal below would divide by zero.
        if (length < 1e-4f) continue;
        const Vector2 n(-d.y / length, d.x / length);
        const Vector2 a0 = points[i] + n * (widths[i] / 2), a1 = points[i] - n * (widths[i] / 2);
        const Vector2 b0 = points[i + 1] + n * (widths[i + 1] / 2), b1 = points[i + 1] - n * (widths[i + 1] / 2);
        v.insert(v.end(), {Vertex(a0, colours[i]), Vertex(a1, colours[i]), Vertex(b0, colours[i + 1]),
                           Vertex(a1, colours[i]), Vertex(b1, colours[i + 1]), Vertex(b0, colours[i + 1])});
    }
    if (!v.empty()) list.Geometry(v.data(), static_cast<int>(v.size()));
}

}  // namespace engine
