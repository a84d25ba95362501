#include "session/AudioAssistant.hpp"

#include <algorithm>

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
    if (main) main->played.emplace_back(clip);
}

size_t AudioAssistant::CountOf(std::string_view clip) const {
    return static_cast<size_t>(std::count(played.begin(), played.end(), clip));
}
