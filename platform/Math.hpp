#pragma once
#include <cmath>

#include <glm/glm.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Color = glm::vec4;

// Two positions are the same when they lie closer than this.
inline constexpr float kPositionEpsilon = 1e-5f;

// Turns v about the z axis (degrees, counter-clockwise); z stays as it is.
inline Vector3 RotateZ(const Vector3& v, float degrees) {
    if (degrees == 0) return v;
    const float r = glm::radians(degrees);
    const float c = std::cos(r), s = std::sin(r);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}
inline Vector2 RotateZ(const Vector2& v, float degrees) { return Vector2(RotateZ(Vector3(v, 0.0f), degrees)); }

// The largest squared distance whose float square root is still below kPositionEpsilon: comparing
// squares against it answers exactly as comparing lengths (a test pins the bound), without the
// square root that every resting piece and cell paid for each frame.
inline constexpr float kPositionEpsilonSquaredBound = 0x1.b7cdf8p-34f;

inline bool SamePosition(const Vector3& a, const Vector3& b) {
    const Vector3 d = a - b;
    return glm::dot(d, d) <= kPositionEpsilonSquaredBound;
}

}  // namespace engine
