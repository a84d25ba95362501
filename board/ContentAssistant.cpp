/*
 * Keeps a catalogue of templates by name and builds scene objects from them. OnCreate fills the
 * map from cItems, and both GetItem and GetNamedItem look names up through Template, so a name
 * outside the catalogue fails the same way everywhere.
 */
#include "board/ContentAssistant.hpp"

#include <stdexcept>
#include <utility>

#include "platform/Log.hpp"
#include "platform/Scene.hpp"


namespace {
}

void ContentAssistant::OnCreate() {
    engine::SceneInstance<ContentAssistant>::Claim(this);
    content.clear();
    for (const ContentAssistantItem& entry : cItems) {
        // The map stores pointers into cItems, so that container must not be resized or reordered
        // afterwards. For a repeated name, emplace keeps the first entry.
        auto [it, added] = content.emplace(entry.item.name, &entry.item);
        if (!added) engine::Log::Error("Content", "two templates are named '" + entry.item.name + "'; the second is ignored");
    }
}

void ContentAssistant::OnDestroy() {
    engine::SceneInstance<ContentAssistant>::Release(this);
}

const engine::Prefab& ContentAssistant::Template(std::string_view key) const {
    auto it = content.find(key);
    // Throwing on an unknown name lets the callers use the returned reference without a check.
    if (it == content.end()) throw std::logic_error("no template named '" + std::string(key) + "' in the catalogue");
    return *it->second;
}

engine::GameObject& ContentAssistant::GetItem(std::string_view key) { return engine::Instantiate(scene(), Template(key)); }

engine::GameObject& ContentAssistant::GetItem(std::string_view key, const engine::Vector3& position) {
    engine::GameObject& object = GetItem(key);
    object.transform().SetPosition(position);
    // Remembers the last object made with a position; the overload without one leaves zObj
    // unchanged.
    zObj = &object;
    return object;
}

engine::GameObject& ContentAssistant::GetNamedItem(std::string_view key, std::string name,
                                                   const engine::Vector3& position) {
    engine::GameObject& object = engine::Instantiate(scene(), Template(key), std::move(name));
    object.transform().SetPosition(position);
    zObj = &object;
    return object;
}

engine::GameObject& ContentAssistant::GetItem(std::string_view key, const engine::Vector3& position,
                                              float rotationDegrees) {
    engine::GameObject& object = GetItem(key, position);
    object.transform().SetRotation(rotationDegrees);
    return object;
}
