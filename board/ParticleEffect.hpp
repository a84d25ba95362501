#pragma once
#include <string>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

namespace engine {
class GameObject;
class ParticleBurst;
}  // namespace engine

// A one-shot particle burst (a crush, a blast) that removes its object once the
// last particle is gone.
class ParticleEffect : public engine::Component {
public:
    engine::Ref<engine::ParticleBurst> ps;
    std::string sortingLayer = "Effects";
    int sortingOrder = 0;
    bool killAfterLifetime = true;

    // Waits out the burst (duration + start lifetime of game time), then removes the object.
    engine::Routine Kill();

    // Makes an effect a child of the board's root "Slots", keeping its world
    // position, so it goes when the board is removed. Without a board, nothing.
    static void KeepWithBoard(engine::GameObject& effect);

protected:
    void OnStart() override;
};
