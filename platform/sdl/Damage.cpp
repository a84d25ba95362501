#include "platform/sdl/Damage.hpp"

#include <algorithm>
#include <unordered_map>

namespace engine {

namespace {

// Past this many separate places they are joined; past this share of the screen it is
// cheaper to draw it whole than to walk the list once per place.
constexpr size_t kMaxRects = 4;
constexpr double kFullShare = 0.6;

long long Area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

SDL_Rect Join(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out{};
    SDL_UnionRect(&a, &b, &out);
    return out;
}

bool Contains(const SDL_Rect& outer, const SDL_Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// Joins overlapping places, then the pair that grows least until few enough are left.
void Merge(std::vector<SDL_Rect>& rects) {
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < rects.size() && !joined; ++i)
            for (size_t j = i + 1; j < rects.size() && !joined; ++j)
                if (SDL_HasIntersection(&rects[i], &rects[j])) {
                    rects[i] = Join(rects[i], rects[j]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                }
        if (!joined && rects.size() > kMaxRects) {
            size_t bi = 0, bj = 1;
            long long best = -1;
            for (size_t i = 0; i < rects.size(); ++i)
                for (size_t j = i + 1; j < rects.size(); ++j) {
                    const long long growth = Area(Join(rects[i], rects[j])) - Area(rects[i]) - Area(rects[j]);
                    if (best < 0 || growth < best) best = growth, bi = i, bj = j;
                }
            rects[bi] = Join(rects[bi], rects[bj]);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
            joined = true;
        }
    }
}

void AddOps(const DrawList& list, const DrawList::Item& item, std::vector<SDL_Rect>& rects) {
    for (uint32_t i = item.firstOp; i < item.firstOp + item.opCount; ++i)
        if (const SDL_Rect& b = list.ops()[i].bounds; b.w > 0 && b.h > 0) rects.push_back(b);
}

// Grows the places until no inexact op of the frame is cut by one of them.
void Settle(const DrawList& now, std::vector<SDL_Rect>& rects) {
    for (bool grown = true; grown;) {
        grown = false;
        for (const DrawList::Op& op : now.ops()) {
            if (op.exact || op.bounds.w <= 0 || op.bounds.h <= 0) continue;
            for (SDL_Rect& r : rects)
                if (SDL_HasIntersection(&op.bounds, &r) && !Contains(r, op.bounds)) {
                    r = Join(r, op.bounds);
                    grown = true;
                }
        }
        if (grown) Merge(rects);
    }
}

}  // namespace

Damage FindDamage(const DrawList& before, const DrawList& now) {
    Damage damage;
    if (before.width() != now.width() || before.height() != now.height()) return damage;
    std::unordered_map<const void*, size_t> earlier;
    earlier.reserve(before.items().size());
    for (size_t i = 0; i < before.items().size(); ++i)
        if (!earlier.emplace(before.items()[i].id, i).second) return damage;
    std::vector<bool> kept(before.items().size(), false);
    std::vector<SDL_Rect> rects;
    size_t last = 0;
    bool any = false;
    for (const DrawList::Item& item : now.items()) {
        const auto it = earlier.find(item.id);
        if (it == earlier.end()) {
            AddOps(now, item, rects);
            continue;
        }
        // What both frames draw must be drawn in the same order, or overlaps would change.
        if (kept[it->second] || (any && it->second < last)) return damage;
        kept[it->second] = true;
        last = it->second;
        any = true;
        const DrawList::Item& old = before.items()[it->second];
        if (old.hash == item.hash) continue;
        AddOps(before, old, rects);
        AddOps(now, item, rects);
    }
    for (size_t i = 0; i < before.items().size(); ++i)
        if (!kept[i]) AddOps(before, before.items()[i], rects);
    const double fullArea = kFullShare * static_cast<double>(now.width()) * now.height();
    auto area = [&rects] {
        long long sum = 0;
        for (const SDL_Rect& r : rects) sum += Area(r);
        return static_cast<double>(sum);
    };
    Merge(rects);
    // Settling only grows the places: when they are already too large it is not worth it.
    if (area() > fullArea) return damage;
    Settle(now, rects);
    if (area() > fullArea) return damage;
    damage.full = false;
    damage.rects = std::move(rects);
    return damage;
}

}  // namespace engine
