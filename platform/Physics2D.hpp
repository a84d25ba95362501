#pragma once
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"

namespace engine {

class Scene;

// A 2-D shape in the object's x/y plane, placed by its world transform. Edges
// count as inside; a shape shrunk to no size (a piece scaled to 0 as it
// vanishes, say) contains nothing.
class Collider2D : public Component {
public:
    Vector2 offset{0.0f};  // local units, so it scales and turns with the object

    virtual bool OverlapPoint(const Vector2& worldPoint) const = 0;
};

// Scaled by the larger of |scale.x| and |scale.y|; rotation moves only the offset.
class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

    bool OverlapPoint(const Vector2& worldPoint) const override;
};

// Scaled per axis and turned with the object's world rotation about z.
class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1.0f, 1.0f};

    bool OverlapPoint(const Vector2& worldPoint) const override;
};

// Point queries over the enabled colliders of active objects, of any class
// derived from Collider2D (objects marked for destruction still count until
// they are gone, like every other query).
//
// Order: nearest the camera first, i.e. the smallest world z; on equal z the
// newest object first (it is the one created over the others), and on one
// object the collider added last first.
class Physics2D {
public:
    static Collider2D* OverlapPoint(Scene& scene, const Vector2& point);
    static std::vector<Collider2D*> OverlapPointAll(Scene& scene, const Vector2& point);
};

}  // namespace engine
