#pragma once
#include <string>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"

namespace engine {
class LineRenderer;
class Transform;
class GameObject;
}  // namespace engine

// A flickering zig-zag bolt between two objects; it fades out once either end
// is destroyed or hidden. The bolt's strength is its object's scale x: the
// fade clip shrinks it, and the line grows thinner and fainter with it (clips
// colour pictures only, and the line is drawn in world space).
//
// Drawn twice along the same path: the object's own line is a wide glow in the
// bolt's colour, and a child "Core" carries a narrow, near-white line over it,
// so the bolt reads as light at phone size and on any piece colour.
class Lightning : public engine::Component {
public:
    // The ends, as objects: a transform cannot be tracked on its own.
    engine::Ref<engine::GameObject> start;
    engine::Ref<engine::GameObject> end;
    int bend = 2;
    std::vector<engine::Vector3> bendPoint;
    engine::Color color{1.0f};
    std::string sortingLayer = "Effects";
    int sortingOrder = 0;
    engine::Ref<engine::LineRenderer> line;
    engine::Ref<engine::LineRenderer> core;
    float glowOpacity = 0.6f;
    float coreWidth = 0.05f;    // world units at full strength
    float coreWhiteness = 0.7f; // share of white mixed into the core's colour
    float distance = 0;
    float lastTime = -100;
    float frequency = 3;
    bool destroing = false;
    engine::Vector3 a{0.0f};
    engine::Vector3 b{0.0f};

    static Lightning* CreateLightning(int bend, engine::GameObject* start, engine::GameObject* end,
                                      engine::Color color);
    engine::Routine FadeOut();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void Draw();
    float width_ = 0;  // the line's width at full strength
};
