#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.hpp"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_sfont_t fluid_sfont_t;

namespace engine {

class MusicSynth;

// Renders effects offline through FluidSynth, with the soundfont loaded once
// (its own, or the music's) and a fresh synthesiser for each effect, so an
// effect sounds the same whatever was rendered before it. No audio device is
// involved.
class EffectRenderer {
public:
    static constexpr int kRate = 44100;

    // Reads the soundfont itself.
    explicit EffectRenderer(const std::string& soundFont);
    // Borrows a soundfont already loaded, and the settings it was loaded
    // with; both must outlive the renderer.
    EffectRenderer(fluid_settings_t* settings, fluid_sfont_t* font);
    ~EffectRenderer();
    EffectRenderer(const EffectRenderer&) = delete;
    EffectRenderer& operator=(const EffectRenderer&) = delete;

    // False when the soundfont could not be loaded; error() says why.
    bool ok() const { return sfont_ != nullptr; }
    const std::string& error() const { return error_; }
    double loadMilliseconds() const { return loadMs_; }

    // 16-bit interleaved stereo at 44.1 kHz, `effect.seconds` long, with its
    // peak at `effect.level`, a short fade in and a fade out to silence, so it
    // never clicks. Empty when it cannot be rendered (error() says why).
    std::vector<int16_t> Render(const EffectSound& effect);

private:
    struct Session;

    std::unique_ptr<MusicSynth> own_;  // when the renderer reads the soundfont itself
    fluid_settings_t* settings_ = nullptr;
    fluid_sfont_t* sfont_ = nullptr;
    std::string error_;
    double loadMs_ = 0;
};

}  // namespace engine
