/*
 * Decides the draw order of renderers and keeps the state behind lines, trails and particle
 * bursts. A trail grows and expires point by point in OnLateUpdate. A burst works the other way:
 * Play only records a start time, and ParticlesAt computes the whole set from elapsed time, the
 * fields, the transform and hashed draws. Asking twice for one moment therefore gives the same
 * particles while those inputs stay unchanged.
 */
#include "platform/Renderers.hpp"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/Transform.hpp"

namespace engine {
namespace {

// Sums of frame steps drift by a few ulps; the routine scheduler allows the same
// slack, so a burst waited on for exactly its life is over when the wait ends.
constexpr double kTimeSlack = 1e-9;

// The finaliser of MurmurHash3: integer steps only, so every machine gets the same bits.
uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// A draw in [0, 1) for one property (channel) of one particle of a burst.
float Unit(uint32_t burstKey, int index, uint32_t channel) {
    const uint32_t h = Mix(burstKey ^ Mix(static_cast<uint32_t>(index) * 0x9e3779b9u + channel * 0x632be5abu));
    // Keeps the top 24 bits, which a float holds exactly; the largest result is 16777215/16777216,
    // so 1 is never reached.
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// These values feed the hash, so reordering them changes how existing bursts look.
enum Channel : uint32_t { kLife, kAngle, kSpeed, kTurn, kSpin };

}  // namespace

bool DrawsBefore(const Renderer& a, const Renderer& b) {
    if (a.sortingLayer() != b.sortingLayer()) return a.sortingLayer() < b.sortingLayer();
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    // Farther objects draw first and, on equal z, older ones do, so what ends on top matches what
    // Physics2D picks first.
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
    // Expiry has already run, so a trail that stopped emitting still shrinks away.
    if (!emitting) return;
    const Vector3 here = transform().position();
    // Measured from the last stored point, so slow movement adds up: at 0.04 a frame and a minimum
    // of 0.1, every third frame adds a point.
    if (points_.empty() || glm::distance(points_.back().position, here) >= minVertexDistance)
        points_.push_back({here, now});
}

void ParticleBurst::OnStart() {
    // A Play or Stop called before this hook wins; otherwise the burst would restart or a stop
    // would be undone.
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
    // No particle is born after duration or outlives startLifetime, so 0.5 and 1 end the burst at
    // 1.5 seconds.
    return playing_ && time().timePrecise() + kTimeSlack < startedAt_ + duration + startLifetime;
}

double ParticleBurst::elapsed() const { return isPlaying() ? time().timePrecise() - startedAt_ : 0.0; }

std::vector<ParticleBurst::Particle> ParticleBurst::Particles() const {
    if (!isPlaying()) return {};
    return ParticlesAt(elapsed());
}

std::vector<ParticleBurst::Particle> ParticleBurst::ParticlesAt(double seconds) const {
    std::vector<Particle> out;
    if (count <= 0 || !(seconds >= 0)) return out;
    const uint64_t order = gameObject().creationOrder();
    // Mixing in the creation order makes instances with equal seeds scatter differently, while
    // replaying one repeats its pattern.
    const uint32_t key = Mix(seed ^ Mix(static_cast<uint32_t>(order) ^ static_cast<uint32_t>(order >> 32)));
    const Transform& t = transform();
    const Vector3 origin = t.position();
    const float scale = t.lossyScale().x;
    const int armCount = std::max(arms, 1);
    const float speedCut = std::clamp(speedVariation, 0.0f, 1.0f);
    const float lifeCut = std::clamp(lifetimeVariation, 0.0f, 1.0f);
    const Color fadedTo = endColor.value_or(Color(color.r, color.g, color.b, 0.0f));
    const float lastSize = endSize.value_or(startSize);
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Four particles over 1 second are born at 0, 0.25, 0.5 and 0.75.
        const double born = static_cast<double>(duration) * i / count;
        const float age = static_cast<float>(seconds - born);
        const float life = startLifetime * (1.0f - lifeCut * Unit(key, i, kLife));
        if (age < 0 || age > life) continue;
        // Avoids 0/0 when a particle has no life at all.
        const float f = life > 0 ? age / life : 1.0f;
        const float degrees = direction + 360.0f * static_cast<float>(i % armCount) / static_cast<float>(armCount) +
                              (Unit(key, i, kAngle) - 0.5f) * spreadAngle;
        const float radians = glm::radians(degrees);
        const float speed = startSpeed * (1.0f - speedCut * Unit(key, i, kSpeed));
        const Vector3 flight = Vector3(std::cos(radians), std::sin(radians), 0) * speed * age +
                               Vector3(0, -0.5f * gravity * age * age, 0);
        const float height = (startSize + (lastSize - startSize) * f) * scale;
        Particle p;
        p.position = origin + flight * scale;
        p.size = {height * aspect, height};
        // An aligned particle keeps its launch angle even as gravity bends its path; others turn
        // at a rate between -spin and +spin.
        p.rotation = alignToFlight ? degrees : 360.0f * Unit(key, i, kTurn) + spin * (2.0f * Unit(key, i, kSpin) - 1.0f) * age;
        p.color = color + (fadedTo - color) * f;
        out.push_back(p);
    }
    return out;
}

}  // namespace engine
