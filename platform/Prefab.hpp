#pragma once
#include <functional>
#include <string>

#include "platform/Math.hpp"

namespace engine {

class GameObject;
class Scene;

// An object template: its name and the code that gives a new instance its
// components and values. Templates are authored in code, so the repository
// holds no binary scene files.
struct Prefab {
    std::string name;
    std::function<void(GameObject&)> build;
};

// A new root object named after the template, built by it, at the world origin.
// The components' OnCreate hooks run once the whole template is built.
GameObject& Instantiate(Scene& scene, const Prefab& prefab);
// The same, named `name` from the start: for instances that never go by the
// template's name, so the scene's name index sees one name, not a rename.
GameObject& Instantiate(Scene& scene, const Prefab& prefab, std::string name);

}  // namespace engine
