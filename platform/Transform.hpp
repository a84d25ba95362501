#pragma once
#include "platform/Math.hpp"

namespace engine {

class GameObject;

// Position, rotation about z (degrees) and scale of an object relative to its
// parent. The world values are cached and recomputed only after a change up
// the hierarchy, since pieces read their world position many times a frame.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vector3 position() const { return World().position; }
    void SetPosition(const Vector3& world);
    float rotation() const { return World().rotation; }
    void SetRotation(float worldDegrees);
    Vector3 lossyScale() const { return World().scale; }

    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& local);
    float localRotation() const { return localRotation_; }
    void SetLocalRotation(float degrees);
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& scale);

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;

private:
    friend class GameObject;
    struct Pose {
        Vector3 position{0.0f};
        float rotation = 0;
        Vector3 scale{1.0f};
    };
    const Pose& World() const {
        if (dirty_) Recompute();
        return world_;
    }
    void Recompute() const;
    void Invalidate();  // this and every descendant

    GameObject& owner_;
    // What position() reads first, beside its flag.
    mutable Pose world_;
    mutable bool dirty_ = true;
    Vector3 localPosition_{0.0f};
    float localRotation_ = 0;
    Vector3 localScale_{1.0f};
};

}  // namespace engine
