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
// bounded however long a run lasts: the last `capacity` sounds in full, and a
// count per clip name.
class HeadlessAudio : public AudioOutput {
public:
    struct Played {
        std::string clip;
        uint64_t frame = 0;   // frame count of the scene's clock, 0 without one
        double realTime = 0;  // seconds of real time
        float volume = 1;
    };

    explicit HeadlessAudio(size_t capacity = 256) : capacity_(capacity) {}

    // The clock that stamps each sound; none leaves the stamps at 0.
    void SetClock(const Time* time) { time_ = time; }
    void PlayEffect(std::string_view clip, float volume) override;

    // The most recent sounds, oldest first.
    const std::deque<Played>& recent() const { return recent_; }
    // Every time that clip was played since the start or the last Clear.
    size_t CountOf(std::string_view clip) const;
    size_t total() const { return total_; }
    void Clear();

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    size_t capacity_;
    const Time* time_ = nullptr;
    std::deque<Played> recent_;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> counts_;
    size_t total_ = 0;
};

}  // namespace engine
