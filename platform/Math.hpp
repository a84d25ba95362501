#pragma once
#include <glm/glm.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Color = glm::vec4;

// Two positions are the same when they lie closer than this.
inline constexpr float kPositionEpsilon = 1e-5f;

inline bool SamePosition(const Vector3& a, const Vector3& b) { return glm::length(a - b) < kPositionEpsilon; }

}  // namespace engine
