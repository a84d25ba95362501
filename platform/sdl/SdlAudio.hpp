#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Audio.hpp"

struct Mix_Chunk;

namespace engine {

// Effects and one music channel over SDL2_mixer. Clips are names; until the
// game ships sounds of its own, each effect name gets a short tone and each
// music name a looping tune, synthesised on first use. Without a sound device
// the channel state is still kept, so the game reads back what it set.
class SdlAudio : public AudioOutput {
public:
    SdlAudio();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool isOpen() const { return open_; }

    using AudioOutput::PlayEffect;
    void PlayEffect(std::string_view clip, float volume, std::string_view effect) override;
    void SetMusicClip(std::string_view clip) override;
    const AudioClip& musicClip() const override { return musicClip_; }
    void SetMusicVolume(float volume) override;
    float musicVolume() const override { return musicVolume_; }
    void PlayMusic() override;
    void StopMusic() override;
    bool isMusicPlaying() const override { return musicPlaying_; }

    // 16-bit stereo samples at 44.1 kHz, exposed for the synthesis tests.
    static std::vector<int16_t> SynthesiseEffect(std::string_view name);
    static std::vector<int16_t> SynthesiseTune(std::string_view name);

private:
    struct Sound {
        std::vector<int16_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    Mix_Chunk* Chunk(std::unordered_map<std::string, std::unique_ptr<Sound>>& cache, std::string_view name, bool tune);
    void StartMusicChannel();

    bool open_ = false;
    std::unordered_map<std::string, std::unique_ptr<Sound>> effects_;
    std::unordered_map<std::string, std::unique_ptr<Sound>> tunes_;
    AudioClip musicClip_;
    float musicVolume_ = 1;
    bool musicPlaying_ = false;
};

}  // namespace engine
