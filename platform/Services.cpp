/*
 * Ties one scene's services to its thread and drives HTTP and web views on each update, skipping
 * those left null.
 */
#include "platform/Services.hpp"

#include <memory>

#include "platform/Http.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/WebView.hpp"
#include "platform/Scene.hpp"

namespace engine {


namespace {

MemoryPreferences& FallbackStore() {
    // Per thread, like the scene that falls back on it.
    static thread_local MemoryPreferences store;
    return store;
}
// The comma operator discards the call's result and yields true, so initializing this constant
// registers the reset that empties the store.
const bool kFallbackReset = (Scene::AddStaticReset([] { FallbackStore().DeleteAll(); }), true);
}  // namespace

void Services::OnCreate() { SceneInstance<Services>::Claim(this); }

void Services::OnUpdate() {
    if (http) http->Poll();
    if (webViews) webViews->Pump();
}

void Services::OnDestroy() {
    SceneInstance<Services>::Release(this);
}

Preferences& Services::Prefs() { return preferences ? *preferences : FallbackStore(); }

}  // namespace engine
