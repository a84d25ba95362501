/*
 * Renders a MIDI clip into a seamless loop, encodes it, and plays such loops back with fades.
 * Render runs the clip through FluidSynth twice, once to collect the tail past the loop's end and
 * once for the loop itself with that tail mixed into its start, and hands the blocks to a sink.
 * Encoder turns blocks into Ogg Vorbis or, in a build without it, raw 16-bit samples;
 * MusicLoop::Open checks such bytes and decodes them as they are read. LoopPlayer holds the opened
 * loops by name and mixes one at a time, carrying its volume and fade from each call to the next.
 */
#include "platform/sdl/MusicLoop.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sdl/MusicSynth.hpp"

#if TESSAROO_HAVE_VORBIS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#endif

namespace engine {

namespace {

// 1764 frames in and 441 out.
constexpr int kFadeInFrames = music_loop::kRate * 40 / 1000;
constexpr int kFadeOutFrames = music_loop::kRate * 10 / 1000;
// Longest tail kept: the reverb has died away well before this.
constexpr size_t kMaxTailFrames = music_loop::kRate * 10;
// About 23 ms of music, and also how often a render looks at its cancel flag.
constexpr size_t kBlock = 1024;
// A tail is over once a block stays within half a step of the 16-bit samples.
constexpr float kSilent = 0.5f / 32768;

// Clamping comes first because a loop's start is the sum of two signals and can pass full scale.
// 1.0 becomes 32767, -1.0 becomes -32767.
int16_t ToSample(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767)); }

}  // namespace

namespace music_loop {

size_t LoopFrames(const MusicSound& clip) {
    // Written as a negation so that NaN is refused along with zero and negative lengths. Render
    // takes the 0 as having no length to loop at. A clip of 12.5 seconds gives 551250 frames.
    if (!(clip.loopSeconds > 0) || !std::isfinite(clip.loopSeconds) || clip.loopSeconds > 3600) return 0;
    return static_cast<size_t>(std::llround(clip.loopSeconds * kRate));
}

namespace {

// One synthesiser and MIDI player on the shared soundfont, playing the clip once from its start.
struct Performance {
    fluid_synth_t* synth = nullptr;
    fluid_sfont_t* font = nullptr;
    fluid_player_t* player = nullptr;
    bool playing = false;

    Performance(fluid_settings_t* settings, fluid_sfont_t* loaded, const MusicSound& clip) : font(loaded) {
        synth = new_fluid_synth(settings);
        // A synthesiser that cannot take the font is deleted at once, so a null `synth` is the one
        // sign of failure the caller has to check.
        if (synth && fluid_synth_add_sfont(synth, font) < 0) {
            delete_fluid_synth(synth);
            synth = nullptr;
        }
        if (!synth) return;
        fluid_synth_set_gain(synth, MusicSynth::kFullVolumeGain);
        player = new_fluid_player(synth);
        // Stays false when the player cannot be made, take the MIDI bytes or start.
        playing = player && fluid_player_add_mem(player, clip.midi.data(), clip.midi.size()) == FLUID_OK &&
                  fluid_player_play(player) == FLUID_OK;
    }
    ~Performance() {
        // The player drives the synthesiser, so it goes first. The font is then detached, because
        // deleting a synthesiser also frees the fonts still attached to it, and this one is
        // shared.
        if (player) delete_fluid_player(player);
        if (!synth) return;
        fluid_synth_remove_sfont(synth, font);  // the synthesiser that read it owns it
        delete_fluid_synth(synth);
    }
    void Write(std::vector<float>& left, std::vector<float>& right, size_t n) {
        fluid_synth_write_float(synth, static_cast<int>(n), left.data(), 0, 1, right.data(), 0, 1);
    }
    // FluidSynth reads the file only once it plays it: asked after the first block.
    bool readable() const {
        return fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && fluid_player_get_total_ticks(player) > 0;
    }
};

}  // namespace

bool Render(fluid_settings_t* settings, fluid_sfont_t* font, const MusicSound& clip, size_t frames,
            const std::atomic<bool>* cancel, std::string& error, const Sink& sink) {
    const std::string music = "the music \"" + clip.name + "\"";
    if (!settings || !font) {
        error = "no soundfont to render " + music + " from";
        return false;
    }
    if (frames == 0) {
        error = music + " has no length to loop at";
        return false;
    }
    // Fills in `error` itself, so callers only have to return false. A null `cancel` means the
    // render cannot be stopped.
    auto cancelled = [&] {
        if (!cancel || !cancel->load(std::memory_order_relaxed)) return false;
        error = music + " was not rendered: the sounds were closed";
        return true;
    };
    std::vector<float> left(kBlock), right(kBlock);
    // First time through: only what sounds past the end is kept, folded onto
    // the first frames (more than once round for a loop shorter than its tail).
    const size_t headFrames = std::min(frames, kMaxTailFrames);
    std::vector<float> tail(2 * headFrames, 0.0f);
    {
        // Ends with this scope, so it has let go of the shared font before `second` attaches it.
        Performance first(settings, font, clip);
        if (!first.synth) {
            error = "FluidSynth could not start for " + music;
            return false;
        }
        // The whole clip has to be played to know what is still ringing at its end, though the
        // frames before the end are thrown away. It runs at most ten seconds past the end.
        for (size_t at = 0; at < frames + kMaxTailFrames; at += kBlock) {
            if (cancelled()) return false;
            const size_t n = std::min(kBlock, frames + kMaxTailFrames - at);
            first.Write(left, right, n);
            if (at == 0 && !(first.playing && first.readable())) {
                error = music + " could not be read";
                return false;
            }
            float peak = 0;
            for (size_t i = 0; i < n; ++i) {
                if (at + i < frames) continue;
                // Wraps the tail round the loop. With a loop of 1000 frames, the frame 2500 past
                // the end lands on 500, added to those from 500 and 1500 past it.
                const size_t into = (at + i - frames) % frames;
                peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
                if (into < headFrames) {
                    tail[2 * into] += left[i];
                    tail[2 * into + 1] += right[i];
                }
            }
            // Both tests are needed: the reverb can ring on after the last voice has stopped, and
            // a voice can be quiet for a block and still be active. The peak covers only frames
            // past the end: for a loop of 100000, the block starting at 99328 is judged on its
            // last 352 frames.
            if (at + n > frames && peak < kSilent && fluid_synth_get_active_voice_count(first.synth) == 0) break;
        }
    }
    // Second time through, the same from a fresh synthesiser: the loop itself, the tail added onto its start.
    Performance second(settings, font, clip);
    if (!second.synth || !second.playing) {
        error = "FluidSynth could not start for " + music;
        return false;
    }
    std::vector<int16_t> block(2 * kBlock);
    // Frames go out as soon as they are made, so after a cancel the sink may already hold part of
    // a loop, which its owner has to drop.
    for (size_t at = 0; at < frames; at += kBlock) {
        if (cancelled()) return false;
        const size_t n = std::min(kBlock, frames - at);
        second.Write(left, right, n);
        for (size_t i = 0; i < n; ++i) {
            const size_t frame = at + i;
            const float l = frame < headFrames ? left[i] + tail[2 * frame] : left[i];
            const float r = frame < headFrames ? right[i] + tail[2 * frame + 1] : right[i];
            block[2 * i] = ToSample(l);
            block[2 * i + 1] = ToSample(r);
        }
        // The same buffer is filled again for the next block, so the sink must copy what it wants
        // to keep.
        sink(block.data(), n);
    }
    return true;
}

std::vector<int16_t> Render(fluid_settings_t* settings, fluid_sfont_t* font, const MusicSound& clip, size_t frames,
                            const std::atomic<bool>* cancel, std::string& error) {
    std::vector<int16_t> out;
    out.reserve(2 * frames);
    const bool done = Render(settings, font, clip, frames, cancel, error,
                             [&](const int16_t* stereo, size_t n) { out.insert(out.end(), stereo, stereo + 2 * n); });
    // A cancelled render leaves the frames made so far in `out`; they are dropped so that empty
    // means failure.
    if (!done) out.clear();
    return out;
}

std::vector<uint8_t> Encode(const std::vector<int16_t>& stereo, std::string& error) {
    Encoder encoder;
    // Fed in small blocks, as Render's sink would be. Two samples make a frame, so an odd sample
    // at the end is left out.
    for (size_t at = 0; at < stereo.size() / 2; at += kBlock) encoder.Add(stereo.data() + 2 * at, std::min(kBlock, stereo.size() / 2 - at));
    return encoder.Finish(error);
}

#if TESSAROO_HAVE_VORBIS

// The 0.3 is the quality given to vorbis_encode_init_vbr in the constructor; the two have to
// agree.
std::string_view Format() { return "ogg-vorbis-q0.3"; }

// The libvorbis structures point at one another, so they stay at one address behind the encoder's
// pointer. `ok` is set once all of them are ready, and `ended` once the stream is closed.
struct Encoder::State {
    std::vector<uint8_t> file;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    bool ok = false;
    bool ended = false;

    void PutPage(const ogg_page& page) {
        // A page only points into the stream's own buffers, which the next libogg call may reuse,
        // so it is copied out at once.
        file.insert(file.end(), page.header, page.header + page.header_len);
        file.insert(file.end(), page.body, page.body + page.body_len);
    }
    // Whatever the encoder has ready goes into pages.
    void Drain() {
        ogg_packet packet;
        ogg_page page;
        // Each finished block is analysed and passed through the bitrate manager, which gives the
        // packets back. ogg_stream_pageout yields a page only when enough has gathered or the
        // stream has ended, so some audio can wait inside the stream until Finish.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    PutPage(page);
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
    }
};

Encoder::Encoder() : state_(std::make_unique<State>()) {
    State& s = *state_;
    vorbis_info_init(&s.info);
    vorbis_comment_init(&s.comment);
    // About 100 kbit/s for stereo at 44.1 kHz: clean for soft instruments, a fourteenth of the raw size.
    if (vorbis_encode_init_vbr(&s.info, 2, kRate, 0.3f) != 0) return;
    vorbis_comment_add_tag(&s.comment, "ENCODER", "tessaroo");
    vorbis_analysis_init(&s.dsp, &s.info);
    vorbis_block_init(&s.dsp, &s.block);
    ogg_stream_init(&s.stream, 0x7e55a400);  // a fixed serial: the same loop gives the same bytes
    // A Vorbis stream must begin with these three packets in this order, or no decoder can read
    // what follows.
    ogg_packet id, comments, codebooks;
    vorbis_analysis_headerout(&s.dsp, &s.comment, &id, &comments, &codebooks);
    ogg_stream_packetin(&s.stream, &id);
    ogg_stream_packetin(&s.stream, &comments);
    ogg_stream_packetin(&s.stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&s.stream, &page) != 0) s.PutPage(page);  // the audio starts on a page of its own
    s.ok = true;
}

Encoder::~Encoder() {
    State& s = *state_;
    // If the setup was refused, only the info and the comment were initialised, so only they are
    // cleared. Otherwise things go in reverse order of setup, with the info last because the
    // encoder state points to it.
    if (s.ok) {
        ogg_stream_clear(&s.stream);
        vorbis_block_clear(&s.block);
        vorbis_dsp_clear(&s.dsp);
    }
    vorbis_comment_clear(&s.comment);
    vorbis_info_clear(&s.info);
}

void Encoder::Add(const int16_t* stereo, size_t frames) {
    State& s = *state_;
    // A zero count must not get through: to vorbis_analysis_wrote it means the end of the stream,
    // not an empty block.
    if (!s.ok || s.ended || frames == 0) return;
    float** buffer = vorbis_analysis_buffer(&s.dsp, static_cast<int>(frames));
    for (size_t i = 0; i < frames; ++i) {
        // libvorbis wants one float array for each channel, within -1 to 1: -32768 becomes -1.0
        // and 16384 becomes 0.5.
        buffer[0][i] = static_cast<float>(stereo[2 * i]) / 32768.0f;
        buffer[1][i] = static_cast<float>(stereo[2 * i + 1]) / 32768.0f;
    }
    vorbis_analysis_wrote(&s.dsp, static_cast<int>(frames));
    s.Drain();
}

std::vector<uint8_t> Encoder::Finish(std::string& error) {
    State& s = *state_;
    if (!s.ok) {
        error = "the Vorbis encoder refused 44.1 kHz stereo";
        return {};
    }
    if (!s.ended) {
        // Declares the end of the audio, which releases the blocks still held back and marks the
        // last page. That page also records the exact length, which VorbisLoop::Open compares with
        // the frame count.
        vorbis_analysis_wrote(&s.dsp, 0);
        s.Drain();
        ogg_page page;
        while (ogg_stream_flush(&s.stream, &page) != 0) s.PutPage(page);
        s.ended = true;
    }
    return std::move(s.file);
}

namespace {

// vorbisfile reads the loop from memory through these.
struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

size_t ReadSource(void* into, size_t size, size_t count, void* source) {
    auto* s = static_cast<Source*>(source);
    const size_t n = std::min(size * count, s->bytes->size() - s->at);
    std::memcpy(into, s->bytes->data() + s->at, n);
    s->at += n;
    // Counts whole items, as fread does; zero at the end tells vorbisfile there is no more.
    return size ? n / size : 0;
}

int SeekSource(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<Source*>(source);
    const auto size = static_cast<ogg_int64_t>(s->bytes->size());
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at) : size;
    // A target outside the bytes is refused and leaves the position alone. The end itself is
    // allowed, since vorbisfile seeks there to learn the length.
    if (base + offset < 0 || base + offset > size) return -1;
    s->at = static_cast<size_t>(base + offset);
    return 0;
}

long TellSource(void* source) { return static_cast<long>(static_cast<Source*>(source)->at); }

// Decodes while it plays, so only the encoded bytes and the decoder's working state stay in
// memory.
class VorbisLoop : public MusicLoop {
public:
    VorbisLoop(std::vector<uint8_t> encoded, size_t frames) : MusicLoop(std::move(encoded), frames) {
        // Points at this object's own member, and vorbisfile in turn keeps the address of
        // `source_`, so the object must not move once open.
        source_.bytes = &encoded_;
    }
    ~VorbisLoop() override {
        if (open_) ov_clear(&file_);
    }

    bool Open(std::string& why) {
        // There is no close callback, as the bytes belong to the loop and go with it.
        const ov_callbacks callbacks = {&ReadSource, &SeekSource, nullptr, &TellSource};
        if (ov_open_callbacks(&source_, &file_, nullptr, 0, callbacks) != 0) {
            why = "not an Ogg Vorbis stream";
            return false;
        }
        // Set before the checks below, so a stream that opens but is refused is still cleared by
        // the destructor.
        open_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        if (!info || info->channels != 2 || info->rate != kRate) {
            why = "not 44.1 kHz stereo";
            return false;
        }
        const ogg_int64_t total = ov_pcm_total(&file_, -1);
        // The count must match exactly, because Read knows the loop's end by `position_` reaching
        // `frames_`.
        if (total != static_cast<ogg_int64_t>(frames_)) {
            why = std::to_string(total) + " frames where the loop has " + std::to_string(frames_);
            return false;
        }
        return true;
    }

    void Rewind() override {
        // The decoder and `position_` move together; Read depends on their agreeing.
        ov_pcm_seek(&file_, 0);
        position_ = 0;
    }

    void Read(int16_t* out, int frames) override {
        auto* bytes = reinterpret_cast<char*>(out);
        int left = frames * 4;
        int misses = 0;
        while (left > 0) {
            int section = 0;
            // Asks for little-endian, 16-bit, signed samples. One call often gives less than was
            // asked for, hence the loop. With 100000 frames, position 99800 and 512 wanted, 200
            // frames come first, then a zero at the end, a rewind, and 312 from the start.
            const long got = ov_read(&file_, bytes, left, 0, 2, 1, &section);
            if (got > 0) {
                bytes += got;
                left -= static_cast<int>(got);
                position_ += static_cast<size_t>(got) / 4;
                misses = 0;
                continue;
            }
            // The end goes round to the start; a stream that gives nothing twice running is silent.
            if (got < 0 || ++misses > 1 || position_ != frames_) {
                // Only the part not yet filled is silenced; what was decoded before it still
                // plays.
                std::memset(bytes, 0, static_cast<size_t>(left));
                return;
            }
            Rewind();
        }
    }

private:
    Source source_;
    OggVorbis_File file_{};
    bool open_ = false;
};

}  // namespace

#else

std::string_view Format() { return "pcm-s16le"; }

struct Encoder::State {
    std::vector<uint8_t> bytes;
};

Encoder::Encoder() : state_(std::make_unique<State>()) {}
Encoder::~Encoder() = default;

void Encoder::Add(const int16_t* stereo, size_t frames) {
    for (size_t i = 0; i < 2 * frames; ++i) {
        // Low byte first on every machine, which is how PcmLoop puts it together again: -2 is
        // 0xFFFE and is stored as FE FF.
        const auto v = static_cast<uint16_t>(stereo[i]);
        state_->bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        state_->bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
}

std::vector<uint8_t> Encoder::Finish(std::string&) { return std::move(state_->bytes); }

#endif

}  // namespace music_loop

namespace {

#if !TESSAROO_HAVE_VORBIS
class PcmLoop : public MusicLoop {
public:
    PcmLoop(std::vector<uint8_t> encoded, size_t frames) : MusicLoop(std::move(encoded), frames) {}
    void Rewind() override { position_ = 0; }
    void Read(int16_t* out, int frames) override {
        for (int i = 0; i < frames; ++i) {
            // Tested before each frame, so the position may rest at the end between calls. Open
            // refuses loops of no frames, so there is a frame to read after going round.
            if (position_ == frames_) position_ = 0;
            const uint8_t* at = encoded_.data() + 4 * position_;
            out[2 * i] = static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
            out[2 * i + 1] = static_cast<int16_t>(static_cast<uint16_t>(at[2] | (at[3] << 8)));
            ++position_;
        }
    }
};
#endif

}  // namespace

std::unique_ptr<MusicLoop> MusicLoop::Open(std::vector<uint8_t> encoded, size_t frames, std::string& why) {
    // A loop without frames could never fill a block, however often it went round.
    if (frames == 0) {
        why = "a loop of no frames";
        return nullptr;
    }
#if TESSAROO_HAVE_VORBIS
    auto loop = std::make_unique<music_loop::VorbisLoop>(std::move(encoded), frames);
    if (!loop->Open(why)) return nullptr;
    return loop;
#else
    // Four bytes for each stereo frame; PcmLoop reads by position alone, so the size has to be
    // right here.
    if (encoded.size() != frames * 4) {
        why = std::to_string(encoded.size()) + " bytes where the loop has " + std::to_string(frames * 4);
        return nullptr;
    }
    return std::unique_ptr<MusicLoop>(new PcmLoop(std::move(encoded), frames));
#endif
}

void LoopPlayer::Add(const std::string& name, std::unique_ptr<MusicLoop> loop) {
    if (!loop) return;
    // Storing the new loop destroys the old one, so `current_` must let go of it first. With
    // `sounding_` empty, the next Render asking for this name starts the new loop from its first
    // frame.
    if (current_ && sounding_ == name) {
        current_ = nullptr;
        sounding_.clear();
    }
    loops_[name] = std::move(loop);
}

// The pointer holds until Add replaces the loop of that name.
const MusicLoop* LoopPlayer::Find(std::string_view name) const {
    auto it = loops_.find(name);
    return it == loops_.end() ? nullptr : it->second.get();
}

size_t LoopPlayer::encodedBytes() const {
    size_t total = 0;
    for (const auto& [name, loop] : loops_) total += loop->encodedBytes();
    return total;
}

// Mixes the current loop into frames `from` up to, but not including, `to`. The caller makes sure
// a loop is current, as it is not checked here.
void LoopPlayer::Mix(int16_t* out, int from, int to, float g0, float g1) {
    const int frames = to - from;
    if (frames <= 0) return;
    if (block_.size() < 2 * static_cast<size_t>(frames)) block_.resize(2 * static_cast<size_t>(frames));
    current_->Read(block_.data(), frames);
    for (int i = 0; i < frames; ++i) {
        // Counting from i + 1 makes the last frame land on g1, where the next block takes over:
        // from 0 to 1 over four frames gives 0.25, 0.5, 0.75 and 1.
        float g = g0 + (g1 - g0) * static_cast<float>(i + 1) / static_cast<float>(frames);
        // The fade-in counts across blocks and multiplies the glide, so a clip stopped during its
        // fade-in fades out from the level it had reached.
        if (fadeIn_ < kFadeInFrames) g *= static_cast<float>(fadeIn_++) / kFadeInFrames;
        for (int c = 0; c < 2; ++c) {
            const int16_t v = block_[2 * static_cast<size_t>(i) + c];
            out[2 * (from + i) + c] = g == 1.0f ? v : static_cast<int16_t>(std::lround(std::clamp(v * g, -32768.0f, 32767.0f)));
        }
    }
}

void LoopPlayer::Render(int16_t* out, int frames, std::string_view clip, uint64_t start, float volume) {
    // NaN has to be caught first, since clamp would let it through.
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    int at = 0;
    // A new `start` with the same name restarts the clip. A name with no loop leaves `sounding_`
    // empty and so comes here on each call, which lets a loop added later begin by itself.
    if (clip != sounding_ || start != start_) {
        if (current_) {
            // Out over 10 ms: a cut mid-note would click.
            at = std::min(frames, kFadeOutFrames);
            Mix(out, 0, at, volume_, 0.0f);
            current_ = nullptr;
            sounding_.clear();
        }
        start_ = start;
        if (auto it = loops_.find(clip); !clip.empty() && it != loops_.end()) {
            current_ = it->second.get();
            // The loop keeps its place from the last time it played.
            current_->Rewind();
            sounding_ = clip;
            fadeIn_ = 0;
        }
    }
    if (current_) Mix(out, at, frames, volume_, volume);
    else std::fill(out + 2 * at, out + 2 * frames, int16_t{0});
    // Kept during silence too, so that the next clip glides from the volume last asked for.
    volume_ = volume;
}

}  // namespace engine
