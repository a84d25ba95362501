#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Audio.hpp"

namespace engine {

class Time;

// Records what was played, when and how loud, for tests to read. Memory stays
// bounded however long a run lasts: the last `capacity` effects and music
// changes in full, and a count per effect and per clip name (as many as the
// game has names).
class HeadlessAudio : public AudioOutput {
public:
    struct Played {
        std::string clip;
        std::string effect;   // the name asked for; the clip's own name when there are no variants
        uint64_t frame = 0;   // frame count of the scene's clock, 0 without one
        double realTime = 0;  // seconds of real time
        float volume = 1;
    };
    // The music channel right after a change.
    struct MusicState {
        AudioClip clip;
        float volume = 1;
        bool playing = false;
        uint64_t frame = 0;
        double realTime = 0;
    };

    explicit HeadlessAudio(size_t capacity = 256) : capacity_(capacity) {}

    // The clock that stamps each sound; none leaves the stamps at 0.
    void SetClock(const Time* time) { time_ = time; }

    using AudioOutput::PlayEffect;
    void PlayEffect(std::string_view clip, float volume, std::string_view effect) override;

    void SetMusicClip(std::string_view clip) override;
    const AudioClip& musicClip() const override { return music_.clip; }
    void SetMusicVolume(float volume) override;
    float musicVolume() const override { return music_.volume; }
    void PlayMusic() override;
    void StopMusic() override;
    bool isMusicPlaying() const override { return music_.playing; }

    // The most recent effects, oldest first.
    const std::deque<Played>& recent() const { return recent_; }
    // Plays of that effect name (whichever of its clips played) since the start or the last Clear.
    size_t CountOf(std::string_view effect) const { return Lookup(effectCounts_, effect); }
    size_t CountOfClip(std::string_view clip) const { return Lookup(clipCounts_, clip); }
    size_t total() const { return total_; }

    // The most recent changes of the music channel, oldest first.
    const std::deque<MusicState>& musicHistory() const { return musicHistory_; }
    // How often the music was started from its beginning.
    size_t musicStarts() const { return musicStarts_; }

    // Forgets the record; the music channel keeps playing what it plays.
    void Clear();

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Counts = std::unordered_map<std::string, size_t, NameHash, std::equal_to<>>;

    static size_t Lookup(const Counts& counts, std::string_view name);
    static void Count(Counts& counts, std::string_view name);
    void Stamp(uint64_t& frame, double& realTime) const;
    void RecordMusic();

    size_t capacity_;
    const Time* time_ = nullptr;
    std::deque<Played> recent_;
    Counts effectCounts_;
    Counts clipCounts_;
    size_t total_ = 0;
    MusicState music_;
    std::deque<MusicState> musicHistory_;
    size_t musicStarts_ = 0;
};

}  // namespace engine
