#include "platform/Services.hpp"

#include <memory>

#include "platform/Http.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/WebView.hpp"
#include "platform/Scene.hpp"

namespace engine {

Services* Services::main = nullptr;

namespace {
const bool kRegistered = (Scene::AddStaticReset([] { Services::main = nullptr; }), true);

MemoryPreferences& FallbackStore() {
    static MemoryPreferences store;
    return store;
}
const bool kFallbackReset = (Scene::AddStaticReset([] { FallbackStore().DeleteAll(); }), true);
}  // namespace

void Services::OnCreate() { main = this; }

void Services::OnUpdate() {
    if (http) http->Poll();
    if (webViews) webViews->Pump();
}

void Services::OnDestroy() {
    if (main == this) main = nullptr;
}

Preferences& Services::Prefs() { return preferences ? *preferences : FallbackStore(); }

}  // namespace engine
