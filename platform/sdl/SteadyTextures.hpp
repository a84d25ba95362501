#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace engine {

// Textures made for a key once it has been asked for in ten drawn frames, so that
// a size that only passes through (a camera gliding in, a popup growing) is never
// made; at most `makesPerFrame` are made in one frame, so a screen of new sizes
// does not stall one frame. Keys unused for ten seconds of drawn frames are
// forgotten once there are many.
class SteadyTextures {
public:
    explicit SteadyTextures(int makesPerFrame) : makesPerFrame_(makesPerFrame) {}
    ~SteadyTextures() { Clear(); }
    SteadyTextures(const SteadyTextures&) = delete;
    SteadyTextures& operator=(const SteadyTextures&) = delete;

    // The texture for `key` in drawn frame `frame`, made by `make` when its time has
    // come; null until then, or when `make` could not make it (not tried again).
    SDL_Texture* Get(const std::string& key, uint64_t frame, const std::function<SDL_Texture*()>& make);
    // Destroys every texture; call before the renderer goes.
    void Clear();
    // The clock (seconds) that Get stamps each key with, for Evict.
    void SetClock(double now) { now_ = now; }
    // Destroys the textures not asked for since drawn frame `frame` nor for `seconds`
    // (by the clock): what left the screen, not what an idle screen still shows.
    // Returns whether any went.
    bool Evict(uint64_t frame, double seconds);

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int frames = 0;  // drawn frames it was asked for in
        uint64_t lastFrame = 0;
        double lastSeen = 0;
        bool failed = false;
    };
    void Forget(uint64_t frame);

    std::unordered_map<std::string, Entry> entries_;
    int makesPerFrame_;
    uint64_t madeFrame_ = 0;
    double now_ = 0;
    int made_ = 0;
};

}  // namespace engine
