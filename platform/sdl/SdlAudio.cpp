#include "platform/sdl/SdlAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/Log.hpp"
#include "platform/sdl/EffectRenderer.hpp"

namespace engine {

namespace {

constexpr int kRate = 44100;
constexpr int kEffectChannels = 16;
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

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int MixerVolume(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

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
    // Music comes through the mixer's music hook, so every channel is for effects.
    Mix_AllocateChannels(kEffectChannels);
    open_ = true;
}

SdlAudio::~SdlAudio() {
    cancel_ = true;
    if (worker_) SDL_WaitThread(worker_, nullptr);
    if (open_) {
        Mix_HookMusic(nullptr, nullptr);  // returns once the mixer's thread has left it
        Mix_HaltChannel(-1);
        for (auto* sounds : {&rendered_, &tones_})
            for (auto& [name, sound] : *sounds)
                if (sound->chunk) Mix_FreeChunk(sound->chunk);
        Mix_CloseAudio();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Load(SoundBank bank) {
    Load([bank = std::move(bank)] { return bank; });
}

void SdlAudio::Load(std::function<SoundBank()> makeBank) {
    if (loadCalled_) {
        Log::Warning("Audio", "the sounds are loaded once; a second bank is ignored");
        return;
    }
    loadCalled_ = true;
    if (!open_) return;
    makeBank_ = std::move(makeBank);
    loading_ = true;
    worker_ = SDL_CreateThread(&SdlAudio::RunWorker, "sounds", this);
    if (!worker_) {
        Log::Warning("Audio", std::string("no thread to load the sounds on: ") + SDL_GetError());
        loading_ = false;
    }
}

int SdlAudio::RunWorker(void* self) {
    static_cast<SdlAudio*>(self)->LoadOnWorker();
    return 0;
}

void SdlAudio::LoadOnWorker() {
    std::vector<std::string> problems;
    LoadReport report;
    auto finish = [&](Sounds rendered, std::unique_ptr<MusicSynth> synth) {
        {
            std::lock_guard lock(musicMutex_);
            rendered_ = std::move(rendered);
            synth_ = std::move(synth);
            problems_ = std::move(problems);
            report_ = report;
            loaded_.store(true, std::memory_order_release);
            ApplyMusic(false);
        }
        if (synth_) Mix_HookMusic(&SdlAudio::MixMusic, this);
    };

    SoundBank bank;
    try {
        bank = makeBank_();
    } catch (const std::exception& e) {
        problems.push_back(std::string("the game's sounds could not be composed: ") + e.what());
        return finish({}, nullptr);
    }
    auto synth = std::make_unique<MusicSynth>(bank.soundFont);
    report.soundFontMs = synth->loadMilliseconds();
    if (!synth->ok()) {
        problems.push_back(synth->error() + " (TESSAROO_SOUNDFONT names another): effects are plain tones and the music is silent");
        return finish({}, nullptr);
    }

    // Effects first, while the soundfont is this thread's alone: their
    // synthesisers share it, and FluidSynth does not guard a soundfont shared
    // between threads. The menu's music waits for them, about a tenth of a second.
    const auto effectsStart = std::chrono::steady_clock::now();
    Sounds rendered;
    {
        EffectRenderer renderer(synth->settings(), synth->font());
        for (const EffectSound& effect : bank.effects) {
            if (cancel_) break;
            auto sound = std::make_unique<Sound>();
            sound->samples = renderer.Render(effect);
            if (sound->samples.empty()) {
                problems.push_back(renderer.error());
                continue;
            }
            // The chunk points into the samples, which live as long as the map entry.
            sound->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound->samples.data()),
                                             static_cast<Uint32>(sound->samples.size() * sizeof(int16_t)));
            rendered[effect.name] = std::move(sound);
        }
    }
    report.effectsMs = MillisecondsSince(effectsStart);
    report.effects = rendered.size();

    const auto musicStart = std::chrono::steady_clock::now();
    for (const MusicSound& clip : bank.music) {
        if (cancel_) break;
        if (synth->AddClip(clip)) ++report.music;
        else problems.push_back(synth->error());
    }
    report.musicMs = MillisecondsSince(musicStart);
    finish(std::move(rendered), std::move(synth));
}

void SdlAudio::MixMusic(void* self, uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->RenderMusic(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

void SdlAudio::RenderMusic(int16_t* out, int frames) {
    std::lock_guard synthLock(synthMutex_);
    uint64_t starts = 0;
    float volume = 0;
    {
        std::lock_guard lock(musicMutex_);
        rendering_ = playing_;  // keeps its buffer: no allocation on the mixer's thread
        starts = starts_;
        volume = musicVolume_;
    }
    if (!loaded_.load(std::memory_order_acquire) || !synth_) {
        std::fill(out, out + 2 * frames, int16_t{0});
        return;
    }
    synth_->Render(out, frames, rendering_, starts, volume);
}

bool SdlAudio::isLoaded() const { return !loading_ || loaded_.load(std::memory_order_acquire); }

void SdlAudio::WaitUntilLoaded() {
    if (worker_) SDL_WaitThread(worker_, nullptr);
    worker_ = nullptr;
    AnnounceLoad();
}

void SdlAudio::AnnounceLoad() {
    if (announced_ || !loading_ || !loaded_.load(std::memory_order_acquire)) return;
    announced_ = true;
    for (const std::string& problem : problems_) Log::Warning("Audio", problem);
    if (report_.effects == 0 && report_.music == 0) return;
    char line[200];
    std::snprintf(line, sizeof line,
                  "sounds ready: soundfont read in %.0f ms, %zu effects rendered in %.0f ms, %zu music clips ready in %.0f ms",
                  report_.soundFontMs, report_.effects, report_.effectsMs, report_.music, report_.musicMs);
    Log::Info("Audio", line);
    if (skipped_ > 0) Log::Info("Audio", std::to_string(skipped_) + " effects asked for while loading were skipped");
}

const std::vector<int16_t>* SdlAudio::EffectSamples(std::string_view name) const {
    if (!loaded_.load(std::memory_order_acquire)) return nullptr;
    auto it = rendered_.find(name);
    return it == rendered_.end() ? nullptr : &it->second->samples;
}

bool SdlAudio::HasMusic(std::string_view name) const {
    std::lock_guard lock(musicMutex_);
    return loaded_.load(std::memory_order_acquire) && synth_ && synth_->HasClip(name);
}

std::string SdlAudio::playingMusic() const {
    std::lock_guard lock(musicMutex_);
    return playing_;
}

Mix_Chunk* SdlAudio::Tone(std::string_view name) {
    auto it = tones_.find(name);
    if (it == tones_.end()) {
        auto sound = std::make_unique<Sound>();
        sound->samples = SynthesiseEffect(name);
        sound->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound->samples.data()),
                                         static_cast<Uint32>(sound->samples.size() * sizeof(int16_t)));
        it = tones_.emplace(std::string(name), std::move(sound)).first;
    }
    return it->second->chunk;
}

void SdlAudio::PlayEffect(std::string_view clip, float volume, std::string_view) {
    if (!open_ || clip.empty()) return;
    if (loading_ && !loaded_.load(std::memory_order_acquire)) {
        if (skipped_++ == 0) Log::Info("Audio", "sounds are still loading: effects are skipped until they are ready");
        return;
    }
    AnnounceLoad();
    auto it = rendered_.find(clip);
    Mix_Chunk* chunk = it != rendered_.end() ? it->second->chunk : Tone(clip);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, MixerVolume(std::clamp(volume, 0.0f, 1.0f)));
}

void SdlAudio::ApplyMusic(bool restart) {
    std::string wanted;
    if (musicPlaying_ && loaded_.load(std::memory_order_acquire) && synth_ && synth_->HasClip(musicClip_))
        wanted = musicClip_;
    // The mixer's thread starts a clip that differs from what it plays, or
    // the same one again when the start count moves on.
    if (restart && !wanted.empty()) ++starts_;
    playing_ = std::move(wanted);
}

void SdlAudio::SetMusicClip(std::string_view clip) {
    AnnounceLoad();
    std::lock_guard lock(musicMutex_);
    if (clip == musicClip_) return;
    musicClip_ = std::string(clip);
    if (musicClip_.empty()) musicPlaying_ = false;
    ApplyMusic(musicPlaying_);
}

void SdlAudio::SetMusicVolume(float volume) {
    AnnounceLoad();
    std::lock_guard lock(musicMutex_);
    musicVolume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

void SdlAudio::PlayMusic() {
    AnnounceLoad();
    std::lock_guard lock(musicMutex_);
    if (musicClip_.empty()) return;
    musicPlaying_ = true;
    ApplyMusic(true);
}

void SdlAudio::StopMusic() {
    AnnounceLoad();
    std::lock_guard lock(musicMutex_);
    musicPlaying_ = false;
    ApplyMusic(false);
}

}  // namespace engine
