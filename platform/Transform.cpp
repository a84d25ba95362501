/*
 * Keeps each object's world pose as a cache over its local values. Setters store local values and
 * mark the object and its descendants dirty; the next read of a world value rebuilds the pose from
 * the parent's. World setters convert to local terms and go through the same path.
 */
#include "platform/Transform.hpp"

#include <cmath>

#include "platform/GameObject.hpp"

namespace engine {
namespace {

// A scale of 0 has no inverse; that axis gives 0 instead of infinity or NaN.
float SafeDivide(float a, float b) { return b == 0 ? 0 : a / b; }

}  // namespace

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

void Transform::Recompute() const {
    if (const Transform* p = parent()) {
        // World() refreshes a dirty parent first, so a clean transform has clean ancestors; the
        // early return in Invalidate relies on this.
        const Pose& pp = p->World();
        world_.position = pp.position + RotateZ(pp.scale * localPosition_, pp.rotation);
        world_.rotation = pp.rotation + localRotation_;
        world_.scale = pp.scale * localScale_;
    } else {
        world_ = {localPosition_, localRotation_, localScale_};
    }
    dirty_ = false;
}

void Transform::Invalidate() {
    // A dirty transform always has dirty descendants, so the walk can stop here.
    if (dirty_) return;
    dirty_ = true;
    for (GameObject* child : owner_.children()) child->transform().Invalidate();
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    const Pose& w = World();
    return w.position + RotateZ(w.scale * local, w.rotation);
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    const Pose& w = World();
    // Undoes TransformPoint in reverse order: offset, rotation, then scale.
    const Vector3 v = RotateZ(world - w.position, -w.rotation);
    return {SafeDivide(v.x, w.scale.x), SafeDivide(v.y, w.scale.y), SafeDivide(v.z, w.scale.z)};
}

void Transform::SetPosition(const Vector3& world) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(float worldDegrees) {
    const Transform* p = parent();
    // Recompute adds the parent's angle, so it is taken off here: world 90 under a parent at 30
    // stores 60.
    SetLocalRotation(p ? worldDegrees - p->rotation() : worldDegrees);
}

void Transform::SetLocalPosition(const Vector3& local) {
    localPosition_ = local;
    Invalidate();
}

void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    Invalidate();
}

void Transform::SetLocalScale(const Vector3& scale) {
    localScale_ = scale;
    Invalidate();
}

}  // namespace engine
