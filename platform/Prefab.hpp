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

}  // namespace engine
