#include "platform/sdl/SdlParticles.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Renderers.hpp"
#include "platform/Transform.hpp"
#include "platform/sdl/SdlUi.hpp"

namespace engine {

void DrawParticles(const ParticleBurst& b, const ParticleDrawing& draw) {
    if (!b.isPlaying() || b.count <= 0) return;
    const Transform& t = b.transform();
    const float scale = t.lossyScale().x;
    const double elapsed = b.elapsed();
    const Vector2 origin = draw.screen(t.position());
    for (int i = 0; i < b.count; ++i) {
        // Emitted evenly over the duration, each in its own direction (the golden angle apart).
        const double born = b.duration * i / b.count;
        const double age = elapsed - born;
        if (age < 0 || age > b.startLifetime) continue;
        const double angle = i * 2.39996323;
        const float distance = static_cast<float>(b.startSpeed * age) * draw.pixelsPerUnit * scale;
        const Vector2 at = origin + Vector2(std::cos(angle), std::sin(angle)) * distance;
        Color colour = b.color;
        colour.a *= static_cast<float>(1.0 - age / std::max(b.startLifetime, 1e-3f));
        const float size = b.startSize * draw.pixelsPerUnit * scale;
        draw.quad(at, {size, size}, 0, ToSdl(colour));
    }
}

}  // namespace engine
