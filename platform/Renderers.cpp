#include "platform/Renderers.hpp"

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"

namespace engine {
namespace {

// Sums of frame steps drift by a few ulps; the routine scheduler allows the same
// slack, so a burst waited on for exactly its life is over when the wait ends.
constexpr double kTimeSlack = 1e-9;

}  // namespace

bool DrawsBefore(const Renderer& a, const Renderer& b) {
    if (a.sortingLayer() != b.sortingLayer()) return a.sortingLayer() < b.sortingLayer();
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    const float za = a.transform().position().z, zb = b.transform().position().z;
    if (za != zb) return za > zb;
    return a.gameObject().creationOrder() < b.gameObject().creationOrder();
}

void LineRenderer::SetPositionCount(int count) {
    if (count < 0) {
        Log::Error("LineRenderer", DebugName() + ": negative point count " + std::to_string(count));
        return;
    }
    points_.resize(static_cast<size_t>(count), Vector3(0.0f));
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index < 0 || index >= positionCount()) {
        Log::Error("LineRenderer", DebugName() + ": point " + std::to_string(index) + " out of range (count " +
                                       std::to_string(positionCount()) + ")");
        return;
    }
    points_[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) {
        Log::Error("LineRenderer", DebugName() + ": point " + std::to_string(index) + " out of range (count " +
                                       std::to_string(positionCount()) + ")");
        return Vector3(0.0f);
    }
    return points_[static_cast<size_t>(index)];
}

void TrailRenderer::OnLateUpdate() {
    const double now = time().timePrecise();
    while (!points_.empty() && now - points_.front().time > lifetime + kTimeSlack) points_.pop_front();
    if (!emitting) return;
    const Vector3 here = transform().position();
    if (points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
}

void ParticleBurst::OnStart() {
    if (playOnStart && !touched_) Play();
}

void ParticleBurst::Play() {
    touched_ = true;
    playing_ = true;
    startedAt_ = time().timePrecise();
}

void ParticleBurst::Stop() {
    touched_ = true;
    playing_ = false;
}

bool ParticleBurst::isPlaying() const {
    return playing_ && time().timePrecise() + kTimeSlack < startedAt_ + duration + startLifetime;
}

double ParticleBurst::elapsed() const { return isPlaying() ? time().timePrecise() - startedAt_ : 0.0; }

}  // namespace engine
