/*
 * Sets the burst's sorting when its object starts, runs Kill if killAfterLifetime is set, and puts
 * an effect without a parent under the board's folder.
 */
#include "board/ParticleEffect.hpp"

#include "board/FieldAssistant.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"

void ParticleEffect::KeepWithBoard(engine::GameObject& effect) {
    if (!FieldAssistant::main()) return;
    if (engine::GameObject* folder = FieldAssistant::main()->slotFolder.get()) effect.SetParent(folder);
}

void ParticleEffect::OnStart() {
    ps = GetComponent<engine::ParticleBurst>();
    if (engine::ParticleBurst* burst = ps.get()) {
        burst->SetSortingLayer(sortingLayer);
        burst->sortingOrder = sortingOrder;
    } else {
        engine::Log::Error("ParticleEffect", DebugName() + ": the object has no ParticleBurst to play");
    }
    if (killAfterLifetime) StartRoutine(Kill());
    if (!gameObject().parent()) KeepWithBoard(gameObject());
}

engine::Routine ParticleEffect::Kill() {
    // A particle born at the very end of the burst still lives for startLifetime, so a duration of
    // 0.5 and a lifetime of 1 wait 1.5 seconds. Without a burst the object goes at once.
    if (const engine::ParticleBurst* burst = ps.get())
        co_await engine::Wait::Seconds(static_cast<double>(burst->duration) + burst->startLifetime);
    scene().Destroy(&gameObject());
}
