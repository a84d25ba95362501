#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Audio.hpp"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_sfont_t fluid_sfont_t;

namespace engine {

// Music is rendered once into a loop, kept encoded, and played from that
// encoding: no synthesiser runs while the game plays.
namespace music_loop {

constexpr int kRate = 44100;

// Frames of one time round the clip: its `loopSeconds`, at 44.1 kHz.
size_t LoopFrames(const MusicSound& clip);

// Receives a loop's frames in order, a block at a time (16-bit interleaved stereo).
using Sink = std::function<void(const int16_t* stereo, size_t frames)>;

// Renders the clip from its start through a synthesiser of its own on the
// loaded soundfont, for `frames` frames plus the tail its last notes and the
// reverb ring on for, and adds that tail onto the start: played round and
// round, the loop then sounds as the track would played on without a break,
// and its last frame leads into its first without a jump. The track is
// rendered twice, first for its tail and then for the loop itself, so the loop
// goes to `sink` as it is made and is never held whole. False (with `error`)
// when it cannot be rendered or `cancel` is set on the way.
bool Render(fluid_settings_t* settings, fluid_sfont_t* font, const MusicSound& clip, size_t frames,
            const std::atomic<bool>* cancel, std::string& error, const Sink& sink);
// The same, collected: `frames` frames, or empty on failure.
std::vector<int16_t> Render(fluid_settings_t* settings, fluid_sfont_t* font, const MusicSound& clip, size_t frames,
                            const std::atomic<bool>* cancel, std::string& error);

// How loops are kept: "ogg-vorbis-q0.3" where the build has libvorbis, else
// "pcm-s16le" (raw samples).
std::string_view Format();

// Encodes a loop in Format() as its frames arrive.
class Encoder {
public:
    Encoder();
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    void Add(const int16_t* stereo, size_t frames);
    // The whole encoding; empty (with `error`) on failure. Nothing may be added afterwards.
    std::vector<uint8_t> Finish(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A loop's samples in Format(); empty (with `error`) on failure.
std::vector<uint8_t> Encode(const std::vector<int16_t>& stereo, std::string& error);

}  // namespace music_loop

// One encoded loop, read on the mixer's thread: it goes on from its first
// frame after its last, for ever.
class MusicLoop {
public:
    // Checks the bytes are a 44.1 kHz stereo loop of exactly `frames` frames
    // in Format(); null (with `why`) when they are not.
    static std::unique_ptr<MusicLoop> Open(std::vector<uint8_t> encoded, size_t frames, std::string& why);
    virtual ~MusicLoop() = default;

    size_t frames() const { return frames_; }
    size_t encodedBytes() const { return encoded_.size(); }
    // The frame Read gives next.
    size_t position() const { return position_; }
    virtual void Rewind() = 0;
    // Fills `frames` frames of 16-bit stereo, going round at the end.
    virtual void Read(int16_t* out, int frames) = 0;

protected:
    MusicLoop(std::vector<uint8_t> encoded, size_t frames) : encoded_(std::move(encoded)), frames_(frames) {}
    std::vector<uint8_t> encoded_;
    size_t frames_ = 0;
    size_t position_ = 0;
};

// The music channel on the mixer's thread: plays one loop at a time by name.
// Not thread-safe: one thread at a time.
class LoopPlayer {
public:
    void Add(const std::string& name, std::unique_ptr<MusicLoop> loop);
    bool Has(std::string_view name) const { return loops_.find(name) != loops_.end(); }
    const MusicLoop* Find(std::string_view name) const;
    size_t encodedBytes() const;

    // The next `frames` frames of 16-bit interleaved stereo. `clip` is what
    // should sound (empty: nothing); a clip or `start` different from the last
    // call's begins that clip from its first frame, over 40 ms, after fading
    // the old one out over 10 ms. The volume (0..1) glides across the block
    // from the last call's, so a fade in steps never crackles; at full volume
    // the loop's samples come out unchanged.
    void Render(int16_t* out, int frames, std::string_view clip, uint64_t start, float volume);
    // The clip Render plays, empty when silent.
    const std::string& sounding() const { return sounding_; }

private:
    void Mix(int16_t* out, int from, int to, float g0, float g1);

    std::map<std::string, std::unique_ptr<MusicLoop>, std::less<>> loops_;
    MusicLoop* current_ = nullptr;
    std::string sounding_;
    uint64_t start_ = 0;
    float volume_ = 0;
    int fadeIn_ = 0;  // frames of the fade-in played so far
    std::vector<int16_t> block_;
};

}  // namespace engine
