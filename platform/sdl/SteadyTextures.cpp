#include "platform/sdl/SteadyTextures.hpp"

namespace engine {

namespace {

constexpr int kSteadyFrames = 10;
constexpr uint64_t kUnusedFrames = 600;
constexpr size_t kManyKeys = 512;

}  // namespace

SDL_Texture* SteadyTextures::Get(const std::string& key, uint64_t frame, const std::function<SDL_Texture*()>& make) {
    if (entries_.size() > kManyKeys) Forget(frame);
    Entry& e = entries_[key];
    e.lastSeen = now_;
    if (e.lastFrame != frame || e.frames == 0) {
        // Only an unbroken run of frames counts: a pulsing button passes through the same few
        // sizes again and again, and each would otherwise get a texture in the end.
        if (!e.texture && e.frames > 0 && e.lastFrame + 1 != frame) e.frames = 0;
        e.lastFrame = frame;
        ++e.frames;
    }
    if (madeFrame_ != frame) {
        madeFrame_ = frame;
        made_ = 0;
    }
    if (!e.texture && !e.failed && e.frames >= kSteadyFrames && made_ < makesPerFrame_) {
        ++made_;
        e.texture = make();
        e.failed = !e.texture;
    }
    return e.texture;
}

void SteadyTextures::Forget(uint64_t frame) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Gone from the screen for long, or never made and not asked for in this frame or the last.
        const bool unused = frame - it->second.lastFrame > kUnusedFrames;
        const bool passing = !it->second.texture && frame - it->second.lastFrame > 1;
        if (unused || passing) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SteadyTextures::Evict(uint64_t frame, double seconds) {
    bool any = false;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        if (e.texture && e.lastFrame < frame && now_ - e.lastSeen > seconds) {
            SDL_DestroyTexture(e.texture);
            it = entries_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

void SteadyTextures::Clear() {
    for (auto& [key, e] : entries_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    entries_.clear();
}

}  // namespace engine
