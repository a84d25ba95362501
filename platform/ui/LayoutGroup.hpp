#pragma once
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace engine {

class RectTransform;

// Places the active children of its object in a row, a column or a grid, in
// sibling order, from the top-left corner inside the padding. Children are
// pinned to the top-left of this rectangle; their own sizes are kept unless
// the group controls them. With fitWidth / fitHeight the group's own size on
// that axis becomes what its children need (a scroll view's content grows
// with its items); an axis that stretches with its parent keeps its size.
// Runs in the late phase each frame, and on Rebuild().
class LayoutGroup : public Component {
public:
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    Padding padding;
    bool fitWidth = false;
    bool fitHeight = false;

    void Rebuild();
    // The size the children need, padding included.
    Vector2 PreferredSize() const { return PreferredSizeOf(Children()); }

protected:
    void OnLateUpdate() override { Rebuild(); }
    std::vector<RectTransform*> Children() const;
    void CollectChildren(std::vector<RectTransform*>& out) const;
    // Puts a child's top-left corner at offset (x right, y down) from this rectangle's top-left corner.
    static void Place(RectTransform& child, Vector2 offset, Vector2 size);
    virtual Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children) const = 0;
    // Whether the arrangement depends on this rectangle's own size. Working the
    // rectangle out walks every parent, and the HUD's groups rebuild each frame.
    virtual bool UsesArea() const = 0;
    virtual void Arrange(const std::vector<RectTransform*>& children, Vector2 area) = 0;

private:
    std::vector<RectTransform*> children_;  // Rebuild's scratch list, kept for its storage
};

// A row (horizontal) or a column (vertical). controlChildSize stretches every
// child across the other axis, inside the padding.
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool controlChildSize = false;

protected:
    explicit LinearLayoutGroup(int axis) : axis_(axis) {}
    Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children) const override;
    bool UsesArea() const override { return controlChildSize; }
    void Arrange(const std::vector<RectTransform*>& children, Vector2 area) override;

private:
    int axis_;  // 0 a row, 1 a column
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(0) {}
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(1) {}
};

// Cells of one size, filled row by row from the top-left; constraintCount
// fixes the number of columns (0: as many as fit the width, which then must
// not be fitted to the cells: set a count with fitWidth).
class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100.0f};
    Vector2 spacing{0.0f};
    int constraintCount = 0;
    int Columns(float width) const;

protected:
    Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children) const override;
    bool UsesArea() const override { return constraintCount <= 0; }
    void Arrange(const std::vector<RectTransform*>& children, Vector2 area) override;
};

}  // namespace engine
