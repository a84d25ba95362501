/*
 * Finds the renderer that matches the chosen type and gives it the configured layer and order.
 * Changing the fields has no effect until Refresh runs again.
 */
#include "pieces/SetSortingLayer.hpp"

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Renderers.hpp"

namespace {

// The object's own drawing: the first renderer that is neither a burst nor a trail.
engine::Renderer* MeshRenderer(const engine::GameObject& o) {
    // Bursts and trails are renderers too, so they must be ruled out by type; the first one left
    // wins.
    for (engine::Renderer* r : o.GetComponents<engine::Renderer>())
        if (!dynamic_cast<engine::ParticleBurst*>(r) && !dynamic_cast<engine::TrailRenderer*>(r)) return r;
    return nullptr;
}

}  // namespace

void SetSortingLayer::Refresh() {
    engine::Renderer* target = nullptr;
    switch (type) {
        case SortingLayerType::Mesh: target = MeshRenderer(gameObject()); break;
        case SortingLayerType::Particle: target = GetComponent<engine::ParticleBurst>(); break;
        case SortingLayerType::Trail: target = GetComponent<engine::TrailRenderer>(); break;
        // A value outside the enum leaves quietly, without the warning below.
        default: return;
    }
    if (!target) {
        engine::Log::Warning("SetSortingLayer", DebugName() + ": no renderer of its type to put into layer '" +
                                                    sortingLayerName + "'");
        return;
    }
    target->SetSortingLayer(sortingLayerName);
    target->sortingOrder = sortingOrder;
}
