#include "platform/sdl/MusicSynth.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>

namespace engine {

namespace {

constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;  // where FluidSynth looks for the drum channel's kits
constexpr int kFadeInFrames = MusicSynth::kRate * 40 / 1000;
constexpr int kFadeOutFrames = MusicSynth::kRate * 10 / 1000;

std::atomic<int> soundFontLoads{0};

}  // namespace

fluid_settings_t* NewSynthSettings() {
    // Each effect's synthesiser warns on its way out that its channels lost
    // their presets; FluidSynth's errors still reach stderr.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    });
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", MusicSynth::kRate);
    // Every sample is read. Reading only those of the presets in use would
    // save 4 MB, but FluidSynth 2.3.1 then plays some samples with a click at
    // their end (the high wood block: a step of a third of full scale).
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    // The player advances with the samples rendered (no timer thread), and a
    // loop must not reset the synthesiser, which would cut the last notes' tails.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setint(settings, "player.reset-synth", 0);
    return settings;
}

int SoundFontLoads() { return soundFontLoads.load(); }

MusicSynth::MusicSynth(const std::string& soundFont) {
    const auto begin = std::chrono::steady_clock::now();
    std::error_code missing;
    if (!std::filesystem::is_regular_file(soundFont, missing) || !fluid_is_soundfont(soundFont.c_str())) {
        // Checked before the synthesiser is made, which would take two megabytes for nothing.
        error_ = "no soundfont at " + soundFont;
        return;
    }
    settings_ = NewSynthSettings();
    synth_ = settings_ ? new_fluid_synth(settings_) : nullptr;
    if (!synth_) {
        error_ = "FluidSynth could not start";
        return;
    }
    fluid_synth_set_gain(synth_, kFullVolumeGain);
    // The mixer's blocks fit without growing on its thread.
    left_.resize(4096);
    right_.resize(4096);
    ++soundFontLoads;
    fontId_ = fluid_synth_sfload(synth_, soundFont.c_str(), 1);
    if (fontId_ < 0) error_ = "the soundfont " + soundFont + " could not be loaded";
    else sfont_ = fluid_synth_get_sfont_by_id(synth_, fontId_);
    loadMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

MusicSynth::~MusicSynth() {
    if (player_) delete_fluid_player(player_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

bool MusicSynth::AddClip(const MusicSound& clip) {
    if (!ok()) return false;
    // FluidSynth reads the file only when it plays it, so a trial player
    // renders one block here, on the loading thread.
    fluid_player_t* trial = new_fluid_player(synth_);
    bool read = trial && fluid_player_add_mem(trial, clip.midi.data(), clip.midi.size()) == FLUID_OK &&
                fluid_player_play(trial) == FLUID_OK;
    if (read) {
        float left[64], right[64];
        fluid_synth_write_float(synth_, 64, left, 0, 1, right, 0, 1);
        read = fluid_player_get_status(trial) == FLUID_PLAYER_PLAYING && fluid_player_get_total_ticks(trial) > 0;
    }
    if (trial) delete_fluid_player(trial);
    fluid_synth_all_sounds_off(synth_, -1);
    if (!read) {
        error_ = "the music \"" + clip.name + "\" could not be read";
        return false;
    }
    for (const SynthChannel& c : clip.channels) {
        const int bank = c.channel == kDrumChannel ? kDrumBank : 0;
        const int program = c.channel == kDrumChannel ? 0 : c.program;
        if (!fluid_sfont_get_preset(sfont_, bank, program)) {
            error_ = "the music \"" + clip.name + "\" needs program " + std::to_string(program) + " of bank " +
                     std::to_string(bank) + ", which the soundfont lacks";
            return false;
        }
    }
    clips_[clip.name] = clip.midi;
    return true;
}

void MusicSynth::Halt() {
    if (player_) delete_fluid_player(player_);
    player_ = nullptr;
    fluid_synth_all_sounds_off(synth_, -1);
    sounding_.clear();
}

void MusicSynth::Start(std::string_view name) {
    auto it = clips_.find(name);
    if (it == clips_.end()) return;
    player_ = new_fluid_player(synth_);
    if (!player_) return;
    fluid_player_add_mem(player_, it->second.data(), it->second.size());
    fluid_player_set_loop(player_, -1);
    if (fluid_player_play(player_) != FLUID_OK) {
        delete_fluid_player(player_);
        player_ = nullptr;
        return;
    }
    sounding_ = name;
    fadeIn_ = 0;
}

void MusicSynth::Mix(int16_t* out, int from, int to, float g0, float g1) {
    const int frames = to - from;
    if (frames <= 0) return;
    if (left_.size() < static_cast<size_t>(frames)) {
        left_.resize(frames);
        right_.resize(frames);
    }
    fluid_synth_write_float(synth_, frames, left_.data(), 0, 1, right_.data(), 0, 1);
    for (int i = 0; i < frames; ++i) {
        float g = g0 + (g1 - g0) * static_cast<float>(i + 1) / static_cast<float>(frames);
        if (fadeIn_ < kFadeInFrames) g *= static_cast<float>(fadeIn_++) / kFadeInFrames;
        out[2 * (from + i)] = static_cast<int16_t>(std::lround(std::clamp(left_[i] * g, -1.0f, 1.0f) * 32767));
        out[2 * (from + i) + 1] = static_cast<int16_t>(std::lround(std::clamp(right_[i] * g, -1.0f, 1.0f) * 32767));
    }
}

void MusicSynth::Render(int16_t* out, int frames, std::string_view clip, uint64_t start, float volume) {
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    int at = 0;
    if (clip != sounding_ || start != start_) {
        if (player_) {
            // Out over 10 ms: a cut mid-note would click.
            at = std::min(frames, kFadeOutFrames);
            Mix(out, 0, at, volume_, 0.0f);
            Halt();
        }
        start_ = start;
        if (!clip.empty() && ok()) Start(clip);
    }
    if (player_) Mix(out, at, frames, volume_, volume);
    else std::fill(out + 2 * at, out + 2 * frames, int16_t{0});
    volume_ = volume;
}

}  // namespace engine
