#include "platform/sdl/EffectRenderer.hpp"

#include "platform/sdl/MusicSynth.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int kBlock = 64;  // FluidSynth's own block
constexpr double kPi = 3.14159265358979323846;

// Fixed seeds: the same noise on every run, a different one in each ear.
struct NoiseSource {
    uint32_t state;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Two one-pole low-passes (soft, no ringing) over white noise, with a 4 ms
// attack and an exponential decay to -60 dB at the layer's end.
void AddNoise(std::vector<float>& left, std::vector<float>& right, const NoiseLayer& layer, uint32_t seed) {
    const auto start = static_cast<size_t>(std::max(0.0f, layer.at) * EffectRenderer::kRate);
    const auto length = static_cast<size_t>(std::max(0.0f, layer.seconds) * EffectRenderer::kRate);
    const float a = 1.0f - static_cast<float>(std::exp(-2 * kPi * std::max(20.0f, layer.cutoffHz) / EffectRenderer::kRate));
    const size_t attack = EffectRenderer::kRate / 250;
    NoiseSource sources[2] = {{seed * 2654435761u | 1u}, {seed * 2246822519u | 1u}};
    float low1[2] = {0, 0}, low2[2] = {0, 0};
    std::vector<float>* out[2] = {&left, &right};
    for (size_t i = 0; i < length && start + i < left.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(length);
        const float envelope = std::exp(-6.9f * t) * (i < attack ? static_cast<float>(i) / attack : 1.0f);
        for (int c = 0; c < 2; ++c) {
            low1[c] += a * (sources[c].Next() - low1[c]);
            low2[c] += a * (low1[c] - low2[c]);
            (*out[c])[start + i] += layer.level * envelope * low2[c];
        }
    }
}

// Peak to `level`, 1.5 ms fade in, raised-cosine fade out over the last 60 ms
// (or the last third of a very short effect).
std::vector<int16_t> Finish(std::vector<float>& left, std::vector<float>& right, size_t frames, float level) {
    float peak = 0;
    for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    const float gain = peak > 0 ? std::clamp(level, 0.0f, 1.0f) / peak : 0.0f;
    const size_t fadeIn = std::min<size_t>(frames / 4, EffectRenderer::kRate * 3 / 2000);
    const size_t fadeOut = std::min<size_t>(frames / 3, EffectRenderer::kRate * 6 / 100);
    std::vector<int16_t> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        double g = gain;
        if (i < fadeIn) g *= static_cast<double>(i) / static_cast<double>(fadeIn);
        if (i + fadeOut >= frames) {
            const double into = static_cast<double>(i + fadeOut - frames + 1) / static_cast<double>(fadeOut);
            g *= 0.5 * (1 + std::cos(kPi * into));
        }
        out[2 * i] = static_cast<int16_t>(std::lround(std::clamp(left[i] * g, -1.0, 1.0) * 32767));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(std::clamp(right[i] * g, -1.0, 1.0) * 32767));
    }
    return out;
}

}  // namespace

EffectRenderer::EffectRenderer(const std::string& soundFont) : own_(std::make_unique<MusicSynth>(soundFont)) {
    settings_ = own_->settings();
    sfont_ = own_->font();
    error_ = own_->error();
    loadMs_ = own_->loadMilliseconds();
}

EffectRenderer::EffectRenderer(fluid_settings_t* settings, fluid_sfont_t* font) : settings_(settings), sfont_(font) {
    if (!settings_ || !sfont_) {
        sfont_ = nullptr;
        error_ = "no soundfont to render effects from";
    }
}

EffectRenderer::~EffectRenderer() = default;

// A synthesiser's voices and reverb carry state from one effect into the next
// (a reset leaves both), so each effect gets a new one that shares the loaded
// soundfont: an effect then sounds the same whatever was rendered before it.
struct EffectRenderer::Session {
    fluid_synth_t* synth;
    fluid_sfont_t* font;
    Session(fluid_settings_t* settings, fluid_sfont_t* loaded) : synth(new_fluid_synth(settings)), font(loaded) {
        if (synth && fluid_synth_add_sfont(synth, font) < 0) {
            delete_fluid_synth(synth);
            synth = nullptr;
        }
    }
    ~Session() {
        if (!synth) return;
        fluid_synth_remove_sfont(synth, font);  // the synthesiser that read it owns it
        delete_fluid_synth(synth);
    }
};

std::vector<int16_t> EffectRenderer::Render(const EffectSound& effect) {
    if (!ok() || !(effect.seconds > 0) || effect.seconds > 10) {
        if (ok()) error_ = effect.name + " must last more than 0 s and at most 10 s";
        return {};
    }
    const auto frames = static_cast<size_t>(std::ceil(static_cast<double>(effect.seconds) * kRate));
    const size_t blocks = (frames + kBlock - 1) / kBlock;
    std::vector<float> left(blocks * kBlock, 0.0f), right(blocks * kBlock, 0.0f);

    Session session(settings_, sfont_);
    fluid_synth_t* synth = session.synth;
    if (!synth) {
        error_ = "FluidSynth could not start for " + effect.name;
        return {};
    }
    for (const SynthChannel& c : effect.channels) {
        if (c.channel < 0 || c.channel > 15) continue;
        if (c.channel != 9) fluid_synth_program_change(synth, c.channel, std::clamp(c.program, 0, 127));
        fluid_synth_cc(synth, c.channel, 7, std::clamp(c.volume, 0, 127));
        fluid_synth_cc(synth, c.channel, 10, std::clamp(c.pan, 0, 127));
        fluid_synth_cc(synth, c.channel, 91, std::clamp(c.reverb, 0, 127));
    }
    // Events land on block edges (1.5 ms): every render starts on one, so the
    // same notes give the same samples whatever was rendered before.
    struct Event {
        size_t block;
        bool on;
        const SynthNote* note;
    };
    std::vector<Event> events;
    for (size_t i = 0; i < effect.notes.size(); ++i) {
        const SynthNote& n = effect.notes[i];
        if (n.channel < 0 || n.channel > 15 || n.key < 0 || n.key > 127 || n.velocity <= 0 || n.velocity > 127 ||
            !(n.seconds > 0) || !(n.at >= 0)) {
            error_ = "note " + std::to_string(i + 1) + " of " + effect.name +
                     " has a channel, key, velocity or time out of range";
            return {};
        }
        const auto on = static_cast<size_t>(n.at * kRate) / kBlock;
        const auto off = static_cast<size_t>((n.at + n.seconds) * kRate) / kBlock;
        events.push_back({on, true, &n});
        events.push_back({std::max(off, on + 1), false, &n});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.block != b.block ? a.block < b.block : (!a.on && b.on);
    });
    size_t next = 0;
    for (size_t b = 0; b < blocks; ++b) {
        for (; next < events.size() && events[next].block <= b; ++next) {
            const SynthNote& n = *events[next].note;
            if (events[next].on) fluid_synth_noteon(synth, n.channel, n.key, n.velocity);
            else fluid_synth_noteoff(synth, n.channel, n.key);
        }
        fluid_synth_write_float(synth, kBlock, left.data(), static_cast<int>(b * kBlock), 1, right.data(),
                                static_cast<int>(b * kBlock), 1);
    }

    // Noise levels are relative to the notes' peak, whatever the soundfont's loudness.
    float peak = 0;
    for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    if (peak < 1e-5f && effect.noise.empty()) {
        error_ = effect.name + " renders as silence";
        return {};
    }
    if (peak > 0)
        for (size_t i = 0; i < left.size(); ++i) {
            left[i] /= peak;
            right[i] /= peak;
        }
    uint32_t seed = 1;
    for (const NoiseLayer& layer : effect.noise) AddNoise(left, right, layer, seed++);
    return Finish(left, right, frames, effect.level);
}

}  // namespace engine
