/*
 * Creates a named object in the scene and lets the template's function fill it inside a creation
 * scope; an empty function leaves it bare.
 */
#include "platform/Prefab.hpp"

#include <utility>

#include "platform/Scene.hpp"

namespace engine {

GameObject& Instantiate(Scene& scene, const Prefab& prefab) { return Instantiate(scene, prefab, prefab.name); }

GameObject& Instantiate(Scene& scene, const Prefab& prefab, std::string name) {
    GameObject& object = scene.CreateObject(std::move(name));
    scene.BeginCreation();
    if (prefab.build) prefab.build(object);
    scene.EndCreation();
    return object;
}

}  // namespace engine
