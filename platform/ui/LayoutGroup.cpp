/*
 * Positions a group's children by rewriting their anchors, sizes and positions on each rebuild.
 * Rebuild gathers the children, fits the group's own size to them if asked, then calls Arrange,
 * where the row, column and grid groups work out offsets for Place. Fitting comes first because
 * Arrange may depend on the size it changes.
 */
#include "platform/ui/LayoutGroup.hpp"

#include <algorithm>

#include "platform/GameObject.hpp"
#include "platform/ui/RectTransform.hpp"

namespace engine {

std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    CollectChildren(out);
    return out;
}

void LayoutGroup::CollectChildren(std::vector<RectTransform*>& out) const {
    out.clear();
    for (GameObject* child : gameObject().children()) {
        // Tests the child's own flag, so a hidden parent does not make the group look empty.
        if (!child->activeSelf() || child->IsDestroying()) continue;
        if (RectTransform* r = child->GetComponent<RectTransform>()) out.push_back(r);
    }
}

void LayoutGroup::Place(RectTransform& child, Vector2 offset, Vector2 size) {
    child.SetAnchors({0, 1}, {0, 1});
    child.sizeDelta = size;
    // Turns a top-left offset, y down, into a pivot position, y up: offset (10, 20), size 100 by
    // 50 and a centred pivot give (60, -45).
    child.anchoredPosition = {offset.x + child.pivot.x * size.x, -offset.y - (1 - child.pivot.y) * size.y};
}

void LayoutGroup::Rebuild() {
    RectTransform* self = GetComponent<RectTransform>();
    if (!self) return;
    CollectChildren(children_);
    if (fitWidth || fitHeight) {
        const Vector2 wanted = PreferredSizeOf(children_);
        const bool fit[2] = {fitWidth, fitHeight};
        for (int axis = 0; axis < 2; ++axis) {
            if (fit[axis] && self->anchorMin[axis] == self->anchorMax[axis]) self->sizeDelta[axis] = wanted[axis];
        }
    }
    // Without a use for it the area is left unworked (zero): nothing reads it.
    Arrange(children_, UsesArea() ? self->rect().size : Vector2(0.0f));
}

Vector2 LinearLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children) const {
    float along = 0, across = 0;
    for (size_t i = 0; i < children.size(); ++i) {
        const Vector2 s = children[i]->sizeDelta;
        // Spacing goes between children only: widths 100 and 50, spacing 10 and padding 5 on both
        // sides need 170.
        along += s[axis_] + (i > 0 ? spacing : 0);
        across = std::max(across, s[1 - axis_]);
    }
    const Vector2 pad{padding.left + padding.right, padding.top + padding.bottom};
    Vector2 out(0.0f);
    out[axis_] = along + pad[axis_];
    // Controlled children take this size from the group, so they ask for none themselves.
    out[1 - axis_] = controlChildSize ? 0 : across + pad[1 - axis_];
    return out;
}

void LinearLayoutGroup::Arrange(const std::vector<RectTransform*>& children, Vector2 area) {
    const Vector2 pad{padding.left + padding.right, padding.top + padding.bottom};
    float cursor = axis_ == 0 ? padding.left : padding.top;
    for (RectTransform* child : children) {
        Vector2 size = child->sizeDelta;
        // Padding wider than the area gives zero, not a negative size.
        if (controlChildSize) size[1 - axis_] = std::max(0.0f, area[1 - axis_] - pad[1 - axis_]);
        Vector2 offset{padding.left, padding.top};
        offset[axis_] = cursor;
        Place(*child, offset, size);
        cursor += size[axis_] + spacing;
    }
}

int GridLayoutGroup::Columns(float width) const {
    if (constraintCount > 0) return constraintCount;
    const float inner = width - padding.left - padding.right;
    // n cells need only n - 1 gaps, so one gap is added before dividing: inner width 320, cells of
    // 100 and gaps of 10 give 330 / 110 = 3.
    const int fit = static_cast<int>((inner + spacing.x) / (cellSize.x + spacing.x));
    // Callers divide by the column count, so it must be at least 1 even when no cell fits.
    return std::max(1, fit);
}

Vector2 GridLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children) const {
    const size_t count = children.size();
    const RectTransform* self = UsesArea() ? GetComponent<RectTransform>() : nullptr;
    const int columns = Columns(self ? self->rect().size.x : 0);
    const int used = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(columns)));
    // Rounds up: 7 children in 3 columns take (7 + 2) / 3 = 3 rows. With only 2 children, used is
    // 2 and the empty column adds no width.
    const int rows = static_cast<int>((count + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
    auto extent = [](int n, float cell, float gap) { return n > 0 ? n * cell + (n - 1) * gap : 0.0f; };
    return {extent(used, cellSize.x, spacing.x) + padding.left + padding.right,
            extent(rows, cellSize.y, spacing.y) + padding.top + padding.bottom};
}

void GridLayoutGroup::Arrange(const std::vector<RectTransform*>& children, Vector2 area) {
    const int columns = Columns(area.x);
    for (size_t i = 0; i < children.size(); ++i) {
        // In 3 columns, index 4 lands in column 1 of row 1, both counted from zero.
        const int col = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        Place(*children[i], {padding.left + col * (cellSize.x + spacing.x), padding.top + row * (cellSize.y + spacing.y)}, cellSize);
    }
}

}  // namespace engine
