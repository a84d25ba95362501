/*
 * Ages an effect by game time, drifts it while its velocity is non-zero, and destroys its object
 * once its lifetime is reached.
 */
#include "pieces/TimedEffect.hpp"

#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

void TimedEffect::OnUpdate() {
    const float dt = time().deltaTime();
    age_ += dt;
    if (velocity != engine::Vector3(0.0f)) transform().SetPosition(transform().position() + velocity * dt);
    if (age_ >= lifetime) scene().Destroy(&gameObject());
}
