#include "platform/sdl/SdlAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "platform/Log.hpp"

namespace engine {

namespace {

constexpr int kRate = 44100;
constexpr int kMusicChannel = 0;  // reserved, so effects never take it
constexpr double kPi = 3.14159265358979323846;

// FNV-1a: the same name gives the same sound on every run and machine.
uint32_t Hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A major pentatonic scale, so any two tones sound well together.
double NoteHz(int step) {
    static constexpr int kDegrees[5] = {0, 2, 4, 7, 9};
    const int octave = step / 5;
    const int semitones = 12 * octave + kDegrees[step % 5];
    return 523.25 * std::pow(2.0, semitones / 12.0);  // from C5
}

// A soft mallet: a sine with a quiet octave partial, a short attack and an
// exponential decay that reaches silence by the end, so loops have no seam.
void AddNote(std::vector<float>& out, size_t start, size_t length, double hz, float gain) {
    const size_t attack = kRate / 200;
    for (size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double envelope = (i < attack ? static_cast<double>(i) / attack : 1.0) *
                                std::exp(-6.0 * static_cast<double>(i) / static_cast<double>(length));
        const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(length);
        const double wave = std::sin(2 * kPi * hz * t) + 0.25 * std::sin(4 * kPi * hz * t);
        out[start + i] += static_cast<float>(gain * envelope * fade * wave);
    }
}

std::vector<int16_t> ToStereo(const std::vector<float>& mono) {
    std::vector<int16_t> out(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        const float v = std::clamp(mono[i], -1.0f, 1.0f);
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(v * 32000.0f);
    }
    return out;
}

}  // namespace

std::vector<int16_t> SdlAudio::SynthesiseEffect(std::string_view name) {
    const uint32_t h = Hash(name);
    const size_t length = kRate / 4;
    std::vector<float> mono(length, 0.0f);
    const int root = static_cast<int>(h % 10);
    AddNote(mono, 0, length, NoteHz(root), 0.45f);
    // Half the names get a second, higher note a moment later: a little chime.
    if ((h >> 8) & 1) AddNote(mono, length / 5, length - length / 5, NoteHz(root + 2), 0.3f);
    return ToStereo(mono);
}

std::vector<int16_t> SdlAudio::SynthesiseTune(std::string_view name) {
    uint32_t h = Hash(name);
    constexpr int kNotes = 8;
    const size_t note = kRate / 4;  // 120 beats a minute, eighth notes of 0.25 s
    std::vector<float> mono(note * kNotes, 0.0f);
    for (int i = 0; i < kNotes; ++i) {
        h = h * 1664525u + 1013904223u;
        const int step = static_cast<int>((h >> 16) % 8);
        AddNote(mono, static_cast<size_t>(i) * note, note, NoteHz(step) / 2, 0.22f);
        if (i % 4 == 0) AddNote(mono, static_cast<size_t>(i) * note, note * 4, NoteHz(0) / 4, 0.15f);
    }
    return ToStereo(mono);
}

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::Warning("Audio", std::string("no sound device, playing silently: ") + SDL_GetError());
        return;
    }
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (rate != kRate || format != AUDIO_S16SYS || channels != 2) {
        Log::Warning("Audio", "the sound device refused 44.1 kHz 16-bit stereo, playing silently");
        Mix_CloseAudio();
        return;
    }
    Mix_AllocateChannels(16);
    Mix_ReserveChannels(1);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (auto* cache : {&effects_, &tunes_})
            for (auto& [name, sound] : *cache)
                if (sound->chunk) Mix_FreeChunk(sound->chunk);
        Mix_CloseAudio();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::Chunk(std::unordered_map<std::string, std::unique_ptr<Sound>>& cache, std::string_view name,
                           bool tune) {
    auto it = cache.find(std::string(name));
    if (it == cache.end()) {
        auto sound = std::make_unique<Sound>();
        sound->samples = tune ? SynthesiseTune(name) : SynthesiseEffect(name);
        // The chunk points into the samples, which live as long as the cache entry.
        sound->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound->samples.data()),
                                         static_cast<Uint32>(sound->samples.size() * sizeof(int16_t)));
        it = cache.emplace(std::string(name), std::move(sound)).first;
    }
    return it->second->chunk;
}

void SdlAudio::PlayEffect(std::string_view clip, float volume, std::string_view) {
    if (!open_ || clip.empty()) return;
    Mix_Chunk* chunk = Chunk(effects_, clip, false);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void SdlAudio::StartMusicChannel() {
    if (!open_) return;
    Mix_HaltChannel(kMusicChannel);
    if (!musicPlaying_ || musicClip_.empty()) return;
    if (Mix_Chunk* chunk = Chunk(tunes_, musicClip_, true)) {
        Mix_Volume(kMusicChannel, static_cast<int>(musicVolume_ * MIX_MAX_VOLUME));
        Mix_PlayChannel(kMusicChannel, chunk, -1);
    }
}

void SdlAudio::SetMusicClip(std::string_view clip) {
    if (clip == musicClip_) return;
    musicClip_ = std::string(clip);
    if (musicClip_.empty()) musicPlaying_ = false;
    StartMusicChannel();
}

void SdlAudio::SetMusicVolume(float volume) {
    musicVolume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_Volume(kMusicChannel, static_cast<int>(musicVolume_ * MIX_MAX_VOLUME));
}

void SdlAudio::PlayMusic() {
    if (musicClip_.empty()) return;
    musicPlaying_ = true;
    StartMusicChannel();
}

void SdlAudio::StopMusic() {
    musicPlaying_ = false;
    if (open_) Mix_HaltChannel(kMusicChannel);
}

}  // namespace engine
