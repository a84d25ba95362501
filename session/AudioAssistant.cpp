#include "session/AudioAssistant.hpp"

#include "platform/Scene.hpp"

AudioAssistant* AudioAssistant::main = nullptr;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { AudioAssistant::main = nullptr; }), true);
}

void AudioAssistant::OnCreate() { main = this; }

void AudioAssistant::OnDestroy() {
    if (main == this) main = nullptr;
}

void AudioAssistant::Shot(std::string_view clip) {
    if (main && main->output) main->output->PlayEffect(clip, 1.0f);
}
