#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.hpp"
#include "platform/sdl/MusicLoop.hpp"

struct Mix_Chunk;
struct SDL_Thread;

namespace engine {

// Effects and one music channel over SDL2_mixer. Load() hands over the game's
// sounds: effects rendered from a soundfont, and music rendered from MIDI once
// into loops that play through the mixer's music hook. What is rendered is kept
// in the bank's cache folder, so a later start reads it and never loads the
// soundfont; the synthesiser and soundfont are freed once everything is made.
// The work runs on a thread of its own, so the first frame never waits:
// effects asked for before they are ready are skipped, music asked for starts
// once it is. Effect names the bank lacks (or all, without a soundfont) get a
// short synthesised tone; music the bank lacks is silent. Without a sound
// device the channel state is still kept, so the game reads back what it set.
class SdlAudio : public AudioOutput {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool isOpen() const { return open_; }

    // Once; a second bank is ignored. Without a device there is nothing to load.
    // `makeBank` runs on the worker too, so composing the sounds costs the
    // first frame nothing; its problems are logged on the next call from the game.
    void Load(std::function<SoundBank()> makeBank);
    void Load(SoundBank bank);
    // True once nothing more will arrive: loading has finished, or never started.
    bool isLoaded() const;
    // Blocks until loading has finished; for tests and measurements.
    void WaitUntilLoaded();

    struct LoadReport {
        double cacheMs = 0;      // checking the cache, first
        double soundFontMs = 0;  // reading the soundfont, when something was not in the cache
        double effectsMs = 0;    // rendering the effects the cache lacked
        double musicMs = 0;      // rendering and encoding the loops the cache lacked, last
        size_t effects = 0;      // effects ready, from the cache or rendered
        size_t music = 0;        // music loops ready
        size_t cachedEffects = 0;
        size_t cachedMusic = 0;
        bool soundFontRead = false;
        size_t musicBytes = 0;  // the loops as kept, encoded
    };
    // Valid once isLoaded().
    const LoadReport& loadReport() const { return report_; }
    // Effects skipped because they were asked for while loading.
    size_t skippedEffects() const { return skipped_; }
    // An effect as rendered from the bank (16-bit stereo at 44.1 kHz), or null.
    const std::vector<int16_t>* EffectSamples(std::string_view name) const;
    // A music clip from the bank is loaded and can play.
    bool HasMusic(std::string_view name) const;
    // A loaded clip's loop: its frames and encoded bytes. Null when not loaded.
    const MusicLoop* MusicLoopOf(std::string_view name) const;
    // The clip the mixer is given to play: the channel's clip while it plays,
    // once loaded, if the bank has it; else empty.
    std::string playingMusic() const;
    // The next frames of music, 16-bit stereo, as the mixer's thread takes
    // them; silence before loading has finished. Tests listen through it.
    void RenderMusic(int16_t* out, int frames);

    using AudioOutput::PlayEffect;
    void PlayEffect(std::string_view clip, float volume, std::string_view effect) override;
    void SetMusicClip(std::string_view clip) override;
    const AudioClip& musicClip() const override { return musicClip_; }
    void SetMusicVolume(float volume) override;
    float musicVolume() const override { return musicVolume_; }
    void PlayMusic() override;
    void StopMusic() override;
    bool isMusicPlaying() const override { return musicPlaying_; }

    // 16-bit stereo samples at 44.1 kHz: the tone that stands in for a name
    // without a rendered sound.
    static std::vector<int16_t> SynthesiseEffect(std::string_view name);

private:
    struct Sound {
        std::vector<int16_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    using Sounds = std::map<std::string, std::unique_ptr<Sound>, std::less<>>;

    static int RunWorker(void* self);
    void LoadOnWorker();
    // On the worker: reads the soundfont once, renders what the cache lacked
    // into `rendered` and `loops`, and keeps it in the cache; the synthesiser
    // goes with the call.
    void RenderMissing(const SoundBank& bank, const std::string& fontDigest, Sounds& rendered, LoopPlayer& loops,
                       const std::vector<const MusicSound*>& toRender, std::vector<std::string>& problems,
                       LoadReport& report);
    static std::vector<uint8_t> WriteEffects(const Sounds& sounds);
    // Empty, with `why`, for bytes that are not a whole effects file.
    static Sounds ReadEffects(const std::vector<uint8_t>& bytes, std::string& why);
    // The mixer's music hook, on its thread.
    static void MixMusic(void* self, uint8_t* stream, int bytes);
    // With musicMutex_ held: what the mixer's thread should play, from the channel state.
    void ApplyMusic(bool restart);
    // On the game's thread, once loading has finished: its problems and times go to the log.
    void AnnounceLoad();
    Mix_Chunk* Tone(std::string_view name);

    bool open_ = false;
    bool loadCalled_ = false;
    bool announced_ = false;
    // An SDL thread, so SDL frees the error text it keeps for the thread.
    SDL_Thread* worker_ = nullptr;
    std::function<SoundBank()> makeBank_;
    std::atomic<bool> loading_{false};
    std::atomic<bool> loaded_{false};
    std::atomic<bool> cancel_{false};

    // Written by the worker before it sets loaded_, under musicMutex_;
    // read-only afterwards, except loops_, which the mixer's thread plays
    // with loopMutex_ held.
    Sounds rendered_;
    std::unique_ptr<LoopPlayer> loops_;
    std::vector<std::string> problems_;
    LoadReport report_;

    Sounds tones_;
    size_t skipped_ = 0;

    // The channel state, held briefly by the game and the mixer's thread; the
    // game never waits for rendering.
    mutable std::mutex musicMutex_;
    AudioClip musicClip_;
    float musicVolume_ = 1;
    bool musicPlaying_ = false;
    std::string playing_;  // what the mixer's thread should play
    uint64_t starts_ = 0;  // counts the starts from the beginning asked for
    std::mutex loopMutex_;
    std::string rendering_;  // the mixer's thread's copy of playing_
};

}  // namespace engine
