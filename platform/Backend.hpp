#pragma once

namespace engine {

class Scene;

// What the frame loop needs from a platform: the real time step, input, drawing.
class Backend {
public:
    virtual ~Backend() = default;
    // Real seconds that passed since the previous frame began.
    virtual double NextFrameSeconds() = 0;
    virtual void PollInput(Scene& scene) = 0;
    virtual void Render(Scene& scene) = 0;
};

}  // namespace engine
