#pragma once
#include <string>

#include "platform/Input.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"
#include "sim/ScriptRoutine.hpp"

namespace engine {
class GameObject;
}

// Where a script's input goes: the headless backend's input queue, or the window's SDL
// events. Points are in the screen's pixels; each call goes into the next frame.
class InputSink {
public:
    virtual ~InputSink() = default;

    virtual void Press(engine::Vector2 at) = 0;
    virtual void Move(engine::Vector2 to) = 0;
    virtual void Release(engine::Vector2 at) = 0;
    virtual void Key(engine::Key key, bool down) = 0;
    // Where a release without a point goes up.
    virtual engine::Vector2 Pointer() const = 0;
    // A point of the 1080 x 1920 reference screen (origin at the bottom left) on this screen.
    virtual engine::Vector2 FromReference(engine::Vector2 point) const = 0;
    // A `click` on a shown object, over the frames it takes; `error` set if it cannot be made.
    // `error` belongs to the script's player, which outlives the routine.
    virtual ScriptRoutine Click(engine::Ref<engine::GameObject> object, std::string& error) = 0;
    // A `screenshot` of the next frame; `error` set if it was not written.
    virtual ScriptRoutine Screenshot(std::string file, std::string& error) = 0;
};
