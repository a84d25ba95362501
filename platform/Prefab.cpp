#include "platform/Prefab.hpp"

#include "platform/Scene.hpp"

namespace engine {

GameObject& Instantiate(Scene& scene, const Prefab& prefab) {
    GameObject& object = scene.CreateObject(prefab.name);
    scene.BeginCreation();
    if (prefab.build) prefab.build(object);
    scene.EndCreation();
    return object;
}

}  // namespace engine
