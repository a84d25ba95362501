#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.hpp"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_sfont_t fluid_sfont_t;
typedef struct _fluid_player_t fluid_player_t;

namespace engine {

// Settings every synthesiser of the game shares: 44.1 kHz, 64 voices (the
// busier track needs 46 at most), reverb but no chorus, no locking. The
// caller deletes them.
fluid_settings_t* NewSynthSettings();

// Soundfonts the game's synthesisers have read since the process began.
int SoundFontLoads();

// The game's one copy of the soundfont, read only when the sound cache lacks
// something: it lends the soundfont to the effect and loop renderers and checks
// each music clip (AddClip), and goes once they are made. Render plays clips
// live from their MIDI bytes; the game plays pre-rendered loops instead
// (MusicLoop.hpp). Not thread-safe: one thread at a time.
class MusicSynth {
public:
    static constexpr int kRate = 44100;
    // At full volume: the gain SDL_mixer's MIDI player gave FluidSynth, so the
    // tracks keep the loudness they were mixed at.
    static constexpr float kFullVolumeGain = 1.2f;

    explicit MusicSynth(const std::string& soundFont);
    ~MusicSynth();
    MusicSynth(const MusicSynth&) = delete;
    MusicSynth& operator=(const MusicSynth&) = delete;

    // False when the soundfont could not be read; error() says why.
    bool ok() const { return sfont_ != nullptr; }
    const std::string& error() const { return error_; }
    double loadMilliseconds() const { return loadMs_; }
    fluid_settings_t* settings() const { return settings_; }
    fluid_sfont_t* font() const { return sfont_; }

    // Checks that FluidSynth reads the clip and that the soundfont has its
    // programs. False, with error() saying why, for a clip that cannot play.
    bool AddClip(const MusicSound& clip);
    bool HasClip(std::string_view name) const { return clips_.find(name) != clips_.end(); }

    // The next `frames` frames of 16-bit interleaved stereo. `clip` is what
    // should sound (empty: nothing); a clip or `start` different from the last
    // call's begins that clip from its start, over 40 ms, after fading the old
    // one out over 10 ms. The volume (0..1) glides across the block from the
    // last call's, so a fade in steps never crackles.
    void Render(int16_t* out, int frames, std::string_view clip, uint64_t start, float volume);
    // The clip Render plays, empty when silent.
    const std::string& sounding() const { return sounding_; }

private:
    // Renders frames [from, to) of `out` from the synthesiser, scaled from
    // gain `g0` to `g1`.
    void Mix(int16_t* out, int from, int to, float g0, float g1);
    void Start(std::string_view name);
    void Halt();

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    int fontId_ = -1;
    fluid_sfont_t* sfont_ = nullptr;
    std::string error_;
    double loadMs_ = 0;
    std::map<std::string, std::vector<uint8_t>, std::less<>> clips_;  // MIDI files by name

    fluid_player_t* player_ = nullptr;
    std::string sounding_;
    uint64_t start_ = 0;
    float volume_ = 0;
    int fadeIn_ = 0;  // frames of the fade-in played so far
    std::vector<float> left_, right_;
};

}  // namespace engine
