/*
 * Turns drawing calls into ops that are kept and sent to SDL later, or, while recording is off,
 * passes them straight on. A recorded call copies the draw state of that moment into an op, puts
 * any vertices or rectangles into shared pools and hands the op to Add with the box it may touch.
 * Add cuts that box, mixes the op into the current item's hash and stores it. A frame goes Begin,
 * then BeginItem before each item's drawing, then Replay, which sets the clip and leaves the rest
 * to Send.
 */
#include "platform/sdl/DrawList.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sdl/Fnv1a.hpp"

namespace engine {

namespace {

// Over the fields an op draws with; SDL's structs field by field, leaving out their padding.
struct Hasher : Fnv1a {
    using Fnv1a::Add;
    void Add(const SDL_Rect& r) { Add(r.x), Add(r.y), Add(r.w), Add(r.h); }
    void Add(const SDL_FRect& r) { Add(r.x), Add(r.y), Add(r.w), Add(r.h); }
    void Add(const SDL_Color& c) { Add(c.r), Add(c.g), Add(c.b), Add(c.a); }
};

bool Whole(float v) { return v == std::floor(v); }
bool Whole(const SDL_FRect& r) { return Whole(r.x) && Whole(r.y) && Whole(r.w) && Whole(r.h); }

// The pixels a float rectangle may reach, a pixel wider on each side for SDL's rounding.
SDL_Rect Around(float x0, float y0, float x1, float y1) {
    // From 10.3 to 20.6 this gives left 9 and right 22, the right edge being the first pixel
    // outside, so a width of 13.
    const int left = static_cast<int>(std::floor(x0)) - 1, top = static_cast<int>(std::floor(y0)) - 1;
    const int right = static_cast<int>(std::ceil(x1)) + 1, bottom = static_cast<int>(std::ceil(y1)) + 1;
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

SDL_Rect Around(const SDL_FRect& r) { return Around(r.x, r.y, r.x + r.w, r.y + r.h); }

SDL_Rect Meet(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{};
    if (!SDL_IntersectRect(&a, &b, &out)) return {0, 0, 0, 0};
    return out;
}

}  // namespace

void DrawList::Begin(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    recording_ = true;
    clipped_ = false;
    drawBlend_ = SDL_BLENDMODE_BLEND;
    items_.clear();
    ops_.clear();
    vertices_.clear();
    rects_.clear();
}

void DrawList::BeginItem(const void* id) {
    if (!recording_) return;
    // The hash starts from Fnv1a's own starting value and is carried on by Add. An item's ops lie
    // next to each other from firstOp on, since Add puts each op in the newest item; an item that
    // draws nothing keeps a count of 0.
    items_.push_back(Item{id, 0xcbf29ce484222325ull, static_cast<uint32_t>(ops_.size()), 0});
}

void DrawList::SetClip(const SDL_Rect* clip) {
    // As SDL has it: an empty rectangle turns clipping off.
    clipped_ = clip && clip->w > 0 && clip->h > 0;
    clip_ = clipped_ ? *clip : SDL_Rect{};
    if (!recording_) SDL_RenderSetClipRect(renderer_, clip);
}

void DrawList::SetDrawColor(SDL_Color colour) {
    drawColour_ = colour;
    if (!recording_) SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
}

void DrawList::SetDrawBlend(SDL_BlendMode blend) {
    drawBlend_ = blend;
    if (!recording_) SDL_SetRenderDrawBlendMode(renderer_, blend);
}

void DrawList::Copy(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst) {
    if (!recording_) {
        SDL_RenderCopyF(renderer_, texture, src, dst);
        return;
    }
    Op op{Op::Kind::Copy};
    op.texture = texture;
    if (src) op.src = *src, op.hasSrc = true;
    if (dst) op.dst = *dst, op.hasDst = true;
    // Read now, since the caller may give the texture another tint for its next copy before Replay
    // runs.
    SDL_GetTextureColorMod(texture, &op.colour.r, &op.colour.g, &op.colour.b);
    SDL_GetTextureAlphaMod(texture, &op.colour.a);
    SDL_GetTextureBlendMode(texture, &op.blend);
    int w = 0, h = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
    if (src) w = src->w, h = src->h;
    const SDL_FRect to = dst ? *dst : SDL_FRect{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    // A 32 x 32 source drawn to {10, 20, 32, 32} is exact; moved to x = 10.5 or drawn 64 wide it
    // is not.
    op.exact = Whole(to) && static_cast<int>(to.w) == w && static_cast<int>(to.h) == h;
    Add(op, Around(to));
}

void DrawList::CopyEx(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect* dst, double angle, const SDL_FPoint* centre,
                      SDL_RendererFlip flip) {
    if (!recording_) {
        SDL_RenderCopyExF(renderer_, texture, src, dst, angle, centre, flip);
        return;
    }
    Op op{Op::Kind::CopyEx};
    op.texture = texture;
    if (src) op.src = *src, op.hasSrc = true;
    if (dst) op.dst = *dst, op.hasDst = true;
    if (centre) op.centre = *centre, op.hasCentre = true;
    op.angle = angle;
    op.flip = flip;
    SDL_GetTextureColorMod(texture, &op.colour.r, &op.colour.g, &op.colour.b);
    SDL_GetTextureAlphaMod(texture, &op.colour.a);
    SDL_GetTextureBlendMode(texture, &op.blend);
    const SDL_FRect to = dst ? *dst : SDL_FRect{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    if (angle == 0) return Add(op, Around(to));
    // Turned about its centre: the box of its four corners turned.
    const float cx = to.x + (centre ? centre->x : to.w / 2), cy = to.y + (centre ? centre->y : to.h / 2);
    // SDL's angle is in degrees, clockwise on a screen whose y grows downwards. Turned by 90 about
    // its middle, {0, 0, 10, 20} spans x -5 to 15 and y 5 to 15, and the box handed to Add is {-7,
    // 3, 24, 14}, with the pixel added below and the one from Around.
    const double turn = angle * 3.14159265358979323846 / 180;
    const float cs = static_cast<float>(std::cos(turn)), sn = static_cast<float>(std::sin(turn));
    // The box starts at the pivot, so it holds that point too: with a centre outside the rectangle
    // it is larger than needed, not smaller.
    float x0 = cx, y0 = cy, x1 = cx, y1 = cy;
    for (const auto& [px, py] : {std::pair{to.x, to.y}, {to.x + to.w, to.y}, {to.x, to.y + to.h}, {to.x + to.w, to.y + to.h}}) {
        const float x = cx + (px - cx) * cs - (py - cy) * sn, y = cy + (px - cx) * sn + (py - cy) * cs;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    Add(op, Around(x0 - 1, y0 - 1, x1 + 1, y1 + 1));
}

void DrawList::Geometry(const SDL_Vertex* vertices, int count) {
    if (count <= 0) return;
    if (!recording_) {
        SDL_RenderGeometry(renderer_, nullptr, vertices, count, nullptr, 0);
        return;
    }
    Op op{Op::Kind::Geometry};
    op.blend = drawBlend_;
    // An index rather than a pointer, because the pool may move as it grows. Copying the vertices
    // lets the caller reuse its array once the call returns.
    op.first = static_cast<uint32_t>(vertices_.size());
    op.count = static_cast<uint32_t>(count);
    vertices_.insert(vertices_.end(), vertices, vertices + count);
    float x0 = vertices[0].position.x, y0 = vertices[0].position.y, x1 = x0, y1 = y0;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, vertices[i].position.x), y0 = std::min(y0, vertices[i].position.y);
        x1 = std::max(x1, vertices[i].position.x), y1 = std::max(y1, vertices[i].position.y);
    }
    Add(op, Around(x0, y0, x1, y1));
}

void DrawList::FillRects(const SDL_FRect* rects, int count) {
    if (count <= 0) return;
    if (!recording_) {
        SDL_RenderFillRectsF(renderer_, rects, count);
        return;
    }
    Op op{Op::Kind::Fill};
    op.colour = drawColour_;
    op.blend = drawBlend_;
    op.first = static_cast<uint32_t>(rects_.size());
    op.count = static_cast<uint32_t>(count);
    rects_.insert(rects_.end(), rects, rects + count);
    op.exact = true;
    // x1 and y1 start at the near corner, so the loop begins at 0 to take in the first rectangle's
    // far edges. One box covers the whole batch, gaps included: 10 x 10 rectangles at (0, 0) and
    // (100, 0) give {-1, -1, 112, 12}.
    float x0 = rects[0].x, y0 = rects[0].y, x1 = x0, y1 = y0;
    for (int i = 0; i < count; ++i) {
        op.exact = op.exact && Whole(rects[i]);
        x0 = std::min(x0, rects[i].x), y0 = std::min(y0, rects[i].y);
        x1 = std::max(x1, rects[i].x + rects[i].w), y1 = std::max(y1, rects[i].y + rects[i].h);
    }
    Add(op, Around(x0, y0, x1, y1));
}

void DrawList::Add(Op op, SDL_Rect bounds) {
    // Drawing done before any BeginItem goes to an item with a null id, so items_.back() below
    // exists.
    if (items_.empty()) BeginItem(nullptr);
    op.clipped = clipped_;
    op.clip = clip_;
    if (clipped_) bounds = Meet(bounds, clip_);
    // In a frame 800 pixels wide, a box from 790 to 810 is cut to end at 800. An op wholly outside
    // gets empty bounds, which a Replay with `within` skips.
    op.bounds = Meet(bounds, SDL_Rect{0, 0, width_, height_});
    Hasher h;
    // Carrying on from the item's hash makes the order of its ops count. `first` is left out: it
    // shifts when an earlier item draws more, though this one is unchanged. The texture goes in by
    // address, not by its pixels.
    h.value = items_.back().hash;
    h.Add(op.kind), h.Add(op.texture), h.Add(op.hasSrc), h.Add(op.hasDst), h.Add(op.hasCentre), h.Add(op.clipped);
    h.Add(op.src), h.Add(op.dst), h.Add(op.colour), h.Add(op.blend), h.Add(op.angle), h.Add(op.centre.x), h.Add(op.centre.y);
    h.Add(op.flip), h.Add(op.clip), h.Add(op.bounds);
    if (op.kind == Op::Kind::Geometry)
        for (uint32_t i = op.first; i < op.first + op.count; ++i)
            h.Add(vertices_[i].position.x), h.Add(vertices_[i].position.y), h.Add(vertices_[i].color);
    if (op.kind == Op::Kind::Fill)
        for (uint32_t i = op.first; i < op.first + op.count; ++i) h.Add(rects_[i]);
    items_.back().hash = h.value;
    ++items_.back().opCount;
    ops_.push_back(op);
}

void DrawList::Send(const Op& op) const {
    switch (op.kind) {
        case Op::Kind::Copy:
        case Op::Kind::CopyEx:
            SDL_SetTextureColorMod(op.texture, op.colour.r, op.colour.g, op.colour.b);
            SDL_SetTextureAlphaMod(op.texture, op.colour.a);
            SDL_SetTextureBlendMode(op.texture, op.blend);
            if (op.kind == Op::Kind::Copy)
                SDL_RenderCopyF(renderer_, op.texture, op.hasSrc ? &op.src : nullptr, op.hasDst ? &op.dst : nullptr);
            else
                SDL_RenderCopyExF(renderer_, op.texture, op.hasSrc ? &op.src : nullptr, op.hasDst ? &op.dst : nullptr, op.angle,
                                  op.hasCentre ? &op.centre : nullptr, op.flip);
            // Textures are blended unless an op says otherwise for itself.
            if (op.blend != SDL_BLENDMODE_BLEND) SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_BLEND);
            break;
        case Op::Kind::Geometry:
            SDL_SetRenderDrawBlendMode(renderer_, op.blend);
            SDL_RenderGeometry(renderer_, nullptr, vertices_.data() + op.first, static_cast<int>(op.count), nullptr, 0);
            break;
        case Op::Kind::Fill:
            SDL_SetRenderDrawBlendMode(renderer_, op.blend);
            SDL_SetRenderDrawColor(renderer_, op.colour.r, op.colour.g, op.colour.b, op.colour.a);
            SDL_RenderFillRectsF(renderer_, rects_.data() + op.first, static_cast<int>(op.count));
            break;
    }
}

void DrawList::Replay(const SDL_Rect* within) const {
    bool clipped = false;
    SDL_Rect clip{};
    // Makes SDL's clip agree with `clipped` and `clip`, which from here on track what SDL was last
    // given.
    SDL_RenderSetClipRect(renderer_, nullptr);
    for (const Op& op : ops_) {
        bool wantClip = op.clipped;
        SDL_Rect want = op.clip;
        if (within) {
            if (!SDL_HasIntersection(&op.bounds, within)) continue;
            want = op.clipped ? Meet(op.clip, *within) : *within;
            // An empty rectangle would turn SDL's clipping off rather than cut everything.
            if (want.w <= 0 || want.h <= 0) continue;
            wantClip = true;
        }
        // A run of ops with the same clip sets it once. The rectangles are compared just when a
        // clip is wanted; without one `want` has no effect.
        if (wantClip != clipped || (wantClip && !SDL_RectEquals(&want, &clip))) {
            SDL_RenderSetClipRect(renderer_, wantClip ? &want : nullptr);
            clipped = wantClip;
            clip = want;
        }
        Send(op);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

}  // namespace engine
