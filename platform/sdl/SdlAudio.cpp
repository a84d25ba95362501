/*
 * Plays the game's sounds through SDL_mixer: effects as ready-made chunks on mixer channels, music
 * through the mixer's music hook. Load starts a worker that reads effects and loops from disk
 * files named by digests of what they are made from, renders what is lacking with a soundfont, and
 * publishes the result in one step. The calls that set the music only record what should sound,
 * under musicMutex_; the mixer's thread copies that for each block it renders. Without a soundfont
 * effects fall back to synthesised tones, and without a usable device nothing sounds.
 */
#include "platform/sdl/SdlAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fluidsynth.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/Log.hpp"
#include "platform/sdl/EffectRenderer.hpp"
#include "platform/sdl/LoopCache.hpp"
#include "platform/sdl/MusicSynth.hpp"

namespace engine {

namespace {

constexpr int kRate = 44100;
constexpr int kEffectChannels = 16;
constexpr double kPi = 3.14159265358979323846;

// FNV-1a: the same name gives the same sound on every run and machine.
uint32_t Hash(std::string_view s) {
    // Unsigned arithmetic wraps by definition, and the unsigned char keeps bytes above 127 from
    // being sign-extended into the high bits.
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A major pentatonic scale, so any two tones sound well together.
double NoteHz(int step) {
    // Semitones above the octave's root. Step 7 is octave 1, degree 4, so 16 semitones above C5,
    // about 1318.5 Hz. Steps must not be negative, or the index would be too.
    static constexpr int kDegrees[5] = {0, 2, 4, 7, 9};
    const int octave = step / 5;
    const int semitones = 12 * octave + kDegrees[step % 5];
    return 523.25 * std::pow(2.0, semitones / 12.0);  // from C5
}

// A soft mallet: a sine with a quiet octave partial, a short attack and an
// exponential decay that reaches silence by the end, so loops have no seam.
void AddNote(std::vector<float>& out, size_t start, size_t length, double hz, float gain) {
    // 5 ms, cut to 220 frames: the note rises from zero instead of starting with a click.
    const size_t attack = kRate / 200;
    for (size_t i = 0; i < length && start + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double envelope = (i < attack ? static_cast<double>(i) / attack : 1.0) *
                                std::exp(-6.0 * static_cast<double>(i) / static_cast<double>(length));
        // The exponential alone ends near exp(-6), about 0.0025, which is still a small step; this
        // straight line brings it down to nothing.
        const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(length);
        const double wave = std::sin(2 * kPi * hz * t) + 0.25 * std::sin(4 * kPi * hz * t);
        out[start + i] += static_cast<float>(gain * envelope * fade * wave);
    }
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The mixer's scale runs from 0 to 128, so 0.5 becomes 64. Callers clamp first.
int MixerVolume(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

// Both channels get the same sample. Overlapping notes are summed without a limit in AddNote, so
// the clamp here keeps a loud sum from overflowing 16 bits.
std::vector<int16_t> ToStereo(const std::vector<float>& mono) {
    std::vector<int16_t> out(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        const float v = std::clamp(mono[i], -1.0f, 1.0f);
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(v * 32000.0f);
    }
    return out;
}

// What an effect or a loop is rendered from, as the name of its cache file:
// a change to the notes, the soundfont, the rate, the gain or the format makes
// a new one. Raise the number after "effects" or "music" when a change to the
// renderer changes what it makes, so files made before are not read.
std::string EffectsKey(const std::vector<EffectSound>& effects, const std::string& fontDigest) {
    // Every list and name is preceded by its size, so that items moving from one list to the next,
    // or letters from one name to the next, change what is digested. A field added to the effects,
    // channels, notes or noise that alters the sound has to be added here too, or old files would
    // still match.
    LoopDigest d;
    d.Add("effects 1;").Add(fontDigest).AddNumber(EffectRenderer::kRate).AddNumber(static_cast<double>(effects.size()));
    for (const EffectSound& e : effects) {
        d.AddNumber(static_cast<double>(e.name.size())).Add(e.name).AddNumber(e.seconds).AddNumber(e.level);
        d.AddNumber(static_cast<double>(e.channels.size()));
        for (const SynthChannel& c : e.channels)
            d.AddNumber(c.channel).AddNumber(c.program).AddNumber(c.volume).AddNumber(c.pan).AddNumber(c.reverb);
        d.AddNumber(static_cast<double>(e.notes.size()));
        for (const SynthNote& n : e.notes)
            d.AddNumber(n.at).AddNumber(n.seconds).AddNumber(n.channel).AddNumber(n.key).AddNumber(n.velocity);
        d.AddNumber(static_cast<double>(e.noise.size()));
        for (const NoiseLayer& n : e.noise) d.AddNumber(n.at).AddNumber(n.seconds).AddNumber(n.cutoffHz).AddNumber(n.level);
    }
    return d.Hex();
}

// The clip's name is left out, so renaming a clip keeps its file and two clips with the same
// content share one. The loop length is in the key because the same MIDI bytes cut at another
// length make another loop.
std::string MusicKey(const MusicSound& clip, size_t frames, const std::string& fontDigest) {
    LoopDigest d;
    d.Add("music 1;").Add(music_loop::Format()).Add(";").Add(fontDigest);
    d.AddNumber(music_loop::kRate).AddNumber(MusicSynth::kFullVolumeGain).AddNumber(static_cast<double>(frames));
    d.AddNumber(static_cast<double>(clip.midi.size())).Add(clip.midi);
    d.AddNumber(static_cast<double>(clip.channels.size()));
    for (const SynthChannel& c : clip.channels)
        d.AddNumber(c.channel).AddNumber(c.program).AddNumber(c.volume).AddNumber(c.pan).AddNumber(c.reverb);
    return d.Hex();
}

// Lowest byte first whatever the machine: 0x12345678 is written as 78 56 34 12.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Needs `at` to be no more than the size, or the subtraction would wrap. With fewer than four
// bytes left it returns false and moves nothing.
bool GetU32(const std::vector<uint8_t>& in, size_t& at, uint32_t& v) {
    if (in.size() - at < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
    at += 4;
    return true;
}

}  // namespace

// The effects' file: their count, then each one's name and 16-bit stereo frames, little-endian.
std::vector<uint8_t> SdlAudio::WriteEffects(const Sounds& sounds) {
    std::vector<uint8_t> out;
    PutU32(out, static_cast<uint32_t>(sounds.size()));
    for (const auto& [name, sound] : sounds) {
        PutU32(out, static_cast<uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        // The count is in frames, two samples each, so samples must hold whole left and right
        // pairs. ReadEffects multiplies it back.
        PutU32(out, static_cast<uint32_t>(sound->samples.size() / 2));
        for (int16_t v : sound->samples) {
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF));
            out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
    }
    return out;
}

// All or nothing: on any error the map comes back empty and `why` says what was wrong. `why` must
// come in empty, since leftover text stops the loop and counts as a failure.
SdlAudio::Sounds SdlAudio::ReadEffects(const std::vector<uint8_t>& in, std::string& why) {
    Sounds sounds;
    size_t at = 0;
    uint32_t count = 0;
    if (!GetU32(in, at, count)) why = "no count";
    for (uint32_t i = 0; i < count && why.empty(); ++i) {
        uint32_t nameLength = 0, frames = 0;
        if (!GetU32(in, at, nameLength) || in.size() - at < nameLength) {
            why = "effect " + std::to_string(i + 1) + " has no name";
            break;
        }
        std::string name(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + nameLength));
        at += nameLength;
        // Divides what is left instead of multiplying the count: a damaged count of 0x40000000
        // times 4 would wrap to 0 in 32 bits and pass. It also comes before the resize, so a wild
        // count never asks for memory.
        if (!GetU32(in, at, frames) || (in.size() - at) / 4 < frames) {
            why = name + " is cut short";
            break;
        }
        auto sound = std::make_unique<Sound>();
        sound->samples.resize(2 * static_cast<size_t>(frames));
        for (size_t k = 0; k < sound->samples.size(); ++k, at += 2)
            sound->samples[k] = static_cast<int16_t>(static_cast<uint16_t>(in[at] | (in[at + 1] << 8)));
        sounds[name] = std::move(sound);
    }
    // The format has no padding, so leftover bytes mean the counts did not describe the file.
    if (why.empty() && at != in.size()) why = "bytes after the last effect";
    if (!why.empty()) sounds.clear();
    return sounds;
}

// The fallback sound for an effect that has no rendered samples. The name's hash picks the notes,
// so each effect keeps its own tone. It lasts a quarter of a second, 11025 frames; the second
// note, when there is one, enters 2205 frames in, which is 50 ms.
std::vector<int16_t> SdlAudio::SynthesiseEffect(std::string_view name) {
    const uint32_t h = Hash(name);
    const size_t length = kRate / 4;
    std::vector<float> mono(length, 0.0f);
    // 0 to 9, two octaves of the scale. The second note is two steps up, so 11 at most.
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
    // The mixer may open the device with another format than the one asked for. The chunks are raw
    // samples used without conversion and MixMusic counts four bytes to a frame, so anything else
    // would play at the wrong speed or as noise.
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
    // Set last, so it also means the format was checked. While it is false Load starts no worker
    // and PlayEffect returns at once.
    open_ = true;
}

// The order matters. The worker goes first, since it writes to this object and may install the
// music hook as its last act; cancel_ makes it stop early. Then the hook and the channels stop,
// and only then are the chunks they could be reading freed.
SdlAudio::~SdlAudio() {
    cancel_ = true;
    if (worker_) SDL_WaitThread(worker_, nullptr);
    if (open_) {
        Mix_HookMusic(nullptr, nullptr);  // returns once the mixer's thread has left it
        Mix_HaltChannel(-1);
        // Mix_QuickLoad_RAW does not take over the samples, so this frees only the chunk itself;
        // the vectors go with the maps.
        for (auto* sounds : {&rendered_, &tones_})
            for (auto& [name, sound] : *sounds)
                if (sound->chunk) Mix_FreeChunk(sound->chunk);
        Mix_CloseAudio();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Wraps the finished bank in a function so that both forms of Load take the same path.
void SdlAudio::Load(SoundBank bank) {
    Load([bank = std::move(bank)] { return bank; });
}

// Returns at once; makeBank runs later on the worker, so whatever it refers to must stay valid
// until then. The call counts as the one allowed load even when there is no device.
void SdlAudio::Load(std::function<SoundBank()> makeBank) {
    if (loadCalled_) {
        Log::Warning("Audio", "the sounds are loaded once; a second bank is ignored");
        return;
    }
    loadCalled_ = true;
    if (!open_) return;
    makeBank_ = std::move(makeBank);
    // Set before the thread exists and left true after the load: together with loaded_ it tells
    // "still loading" from "done". It goes back to false only when no thread could be made, and
    // effects then play as tones.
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

namespace {

// The soundfont's digest, which keys the cache; empty when there is no soundfont to read.
std::string SoundFontDigest(const std::string& soundFont) {
    std::error_code missing;
    std::string fontDigest;
    if (std::filesystem::is_regular_file(soundFont, missing) && fluid_is_soundfont(soundFont.c_str())) {
        LoopDigest digest;
        if (digest.AddFile(soundFont)) fontDigest = digest.Hex();
    }
    return fontDigest;
}

// Puts the music loops the cache holds into `loops`; returns the clips still to render.
std::vector<const MusicSound*> ReadCachedMusic(const SoundBank& bank, const std::string& fontDigest, LoopPlayer& loops,
                                               std::vector<std::string>& problems, SdlAudio::LoadReport& report) {
    const std::filesystem::path folder = bank.cacheFolder;
    const bool cached = !folder.empty();
    std::error_code missing;
    std::string why;
    std::vector<const MusicSound*> toRender;
    for (const MusicSound& clip : bank.music) {
        const size_t frames = music_loop::LoopFrames(clip);
        // A clip without a length is reported and left out altogether, so RenderMissing never sees
        // a length of 0.
        if (frames == 0) {
            problems.push_back("the music \"" + clip.name + "\" has no length to loop at");
            continue;
        }
        if (cached) {
            const std::filesystem::path file = folder / ("music-" + MusicKey(clip, frames, fontDigest) + ".sound");
            // A file that is simply not there is the usual first run and passes without a word.
            // Only one that exists but cannot be read, or does not open as a loop of this length,
            // is reported; both kinds are rendered again.
            if (auto payload = loop_cache::Read(file, why)) {
                if (auto loop = MusicLoop::Open(std::move(*payload), frames, why)) {
                    loops.Add(clip.name, std::move(loop));
                    ++report.cachedMusic;
                    continue;
                }
                problems.push_back(file.string() + " is not the loop it should be (" + why + "): rendering it again");
            } else if (std::filesystem::exists(file, missing)) {
                problems.push_back(why + ": rendering it again");
            }
        }
        // Points into bank.music, so the bank must outlive the list and not change meanwhile.
        toRender.push_back(&clip);
    }
    return toRender;
}

}  // namespace

// The worker's whole job: compose the bank, read the cache, render what is lacking, build the
// chunks, publish. Each way out goes through finish, so loaded_ is set even after a failure or a
// cancel and nobody waits for ever.
void SdlAudio::LoadOnWorker() {
    std::vector<std::string> problems;
    LoadReport report;
    // Hands everything over at once. The release store comes after the data is in place, so a
    // reader that sees loaded_ may use rendered_, problems_ and report_ without the lock.
    // ApplyMusic comes after the store because it checks loaded_; it starts music that was asked
    // for during the load.
    auto finish = [&](Sounds rendered, std::unique_ptr<LoopPlayer> loops) {
        {
            std::lock_guard lock(musicMutex_);
            rendered_ = std::move(rendered);
            loops_ = std::move(loops);
            problems_ = std::move(problems);
            report_ = report;
            loaded_.store(true, std::memory_order_release);
            ApplyMusic(false);
        }
        // Hooked after musicMutex_ is released, so this thread does not hold it while waiting on
        // the mixer, whose own thread takes it in RenderMusic.
        if (loops_) Mix_HookMusic(&SdlAudio::MixMusic, this);
    };

    SoundBank bank;
    // An exception leaving the thread would end the program, so it becomes a problem to log and
    // the load finishes with nothing.
    try {
        bank = makeBank_();
    } catch (const std::exception& e) {
        problems.push_back(std::string("the game's sounds could not be composed: ") + e.what());
        return finish({}, nullptr);
    }
    const auto cacheStart = std::chrono::steady_clock::now();
    std::error_code missing;
    // Without a digest there are no cache names either, so even loops rendered earlier are not
    // looked up.
    const std::string fontDigest = SoundFontDigest(bank.soundFont);
    if (fontDigest.empty()) {
        problems.push_back("no soundfont at " + bank.soundFont +
                           " (TESSAROO_SOUNDFONT names another): effects are plain tones and the music is silent");
        return finish({}, nullptr);
    }

    // What the cache holds; what it lacks (or holds damaged) is rendered below.
    const std::filesystem::path folder = bank.cacheFolder;
    const bool cached = !folder.empty();
    const std::filesystem::path effectsFile = folder / ("effects-" + EffectsKey(bank.effects, fontDigest) + ".sound");
    Sounds rendered;
    std::string why;
    if (cached && !bank.effects.empty()) {
        if (auto payload = loop_cache::Read(effectsFile, why)) {
            rendered = ReadEffects(*payload, why);
            if (rendered.empty()) problems.push_back(effectsFile.string() + " is damaged (" + why + "): rendering the effects again");
        } else if (std::filesystem::exists(effectsFile, missing)) {
            problems.push_back(why + ": rendering the effects again");
        }
    }
    // The effects share one file, so this is either all of them or 0.
    report.cachedEffects = rendered.size();
    auto loops = std::make_unique<LoopPlayer>();
    const std::vector<const MusicSound*> toRender = ReadCachedMusic(bank, fontDigest, *loops, problems, report);
    report.cacheMs = MillisecondsSince(cacheStart);

    if ((rendered.empty() && !bank.effects.empty()) || !toRender.empty()) {
        RenderMissing(bank, fontDigest, rendered, *loops, toRender, problems, report);
        // The synthesiser and the soundfont are gone: hand their pages back.
        malloc_trim(0);
    }
    report.effects = rendered.size();
    report.music = 0;
    for (const MusicSound& clip : bank.music) report.music += loops->Has(clip.name) ? 1 : 0;
    report.musicBytes = loops->encodedBytes();
    // With no loop at all the pointer goes null, and finish then leaves the music hook alone.
    if (report.music == 0) loops.reset();
    // Each chunk points into its samples, which live as long as the map entry.
    for (auto& [name, sound] : rendered)
        sound->chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(sound->samples.data()),
                                         static_cast<Uint32>(sound->samples.size() * sizeof(int16_t)));
    // The map holds its sounds by pointer, so the move leaves the samples where the chunks expect
    // them.
    finish(std::move(rendered), std::move(loops));
}

// Fills `rendered` and `loops` with what the cache did not give. The soundfont is held only for
// this call. An effect or clip that fails is reported and skipped, and a cancel returns with
// whatever is done so far.
void SdlAudio::RenderMissing(const SoundBank& bank, const std::string& fontDigest, Sounds& rendered, LoopPlayer& loops,
                             const std::vector<const MusicSound*>& toRender, std::vector<std::string>& problems,
                             LoadReport& report) {
    const std::filesystem::path folder = bank.cacheFolder;
    std::string why;
    auto synth = std::make_unique<MusicSynth>(bank.soundFont);
    report.soundFontMs = synth->loadMilliseconds();
    report.soundFontRead = true;
    if (!synth->ok()) {
        problems.push_back(synth->error() + " (TESSAROO_SOUNDFONT names another): effects are plain tones and the music is silent");
        return;
    }

    // Effects first, while the soundfont is this thread's alone: their
    // synthesisers share it, and FluidSynth does not guard a soundfont shared
    // between threads.
    const auto effectsStart = std::chrono::steady_clock::now();
    if (rendered.empty() && !bank.effects.empty()) {
        EffectRenderer renderer(synth->settings(), synth->font());
        for (const EffectSound& effect : bank.effects) {
            // Leaves before the write below, so a half-made set never reaches the cache.
            if (cancel_) return;
            auto sound = std::make_unique<Sound>();
            sound->samples = renderer.Render(effect);
            if (sound->samples.empty()) {
                problems.push_back(renderer.error());
                continue;
            }
            rendered[effect.name] = std::move(sound);
        }
        // Kept only when whole, so an effect that failed is tried again at the next start.
        if (!folder.empty() && rendered.size() == bank.effects.size()) {
            const std::vector<uint8_t> payload = WriteEffects(rendered);
            const auto file = folder / ("effects-" + EffectsKey(bank.effects, fontDigest) + ".sound");
            if (!loop_cache::Write(file, payload, why)) problems.push_back("the effects are not kept: " + why);
        }
    }
    report.effectsMs = MillisecondsSince(effectsStart);

    const auto musicStart = std::chrono::steady_clock::now();
    for (const MusicSound* clip : toRender) {
        if (cancel_) return;
        // Checks the file reads and the soundfont has its programs.
        if (!synth->AddClip(*clip)) {
            problems.push_back(synth->error());
            continue;
        }
        const size_t frames = music_loop::LoopFrames(*clip);
        std::string error;
        // Encoded as it is rendered: the loop is never held whole as samples.
        music_loop::Encoder encoder;
        // Gets cancel_ so a long render can stop midway. It reports failure then too, which is no
        // problem to log.
        if (!music_loop::Render(synth->settings(), synth->font(), *clip, frames, &cancel_, error,
                                [&](const int16_t* stereo, size_t n) { encoder.Add(stereo, n); })) {
            if (!cancel_) problems.push_back(error);
            continue;
        }
        std::vector<uint8_t> encoded = encoder.Finish(error);
        if (encoded.empty()) {
            problems.push_back(error);
            continue;
        }
        // Written before the loop is opened, because opening takes the bytes.
        if (!folder.empty()) {
            const auto file = folder / ("music-" + MusicKey(*clip, frames, fontDigest) + ".sound");
            if (!loop_cache::Write(file, encoded, why)) problems.push_back("the music \"" + clip->name + "\" is not kept: " + why);
        }
        if (auto loop = MusicLoop::Open(std::move(encoded), frames, error)) loops.Add(clip->name, std::move(loop));
        else problems.push_back("the music \"" + clip->name + "\" did not encode as a loop: " + error);
    }
    report.musicMs = MillisecondsSince(musicStart);
}

// Called by the mixer on its own thread. A frame is two 16-bit samples, so 4096 bytes are 1024
// frames.
void SdlAudio::MixMusic(void* self, uint8_t* stream, int bytes) {
    static_cast<SdlAudio*>(self)->RenderMusic(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

void SdlAudio::RenderMusic(int16_t* out, int frames) {
    // Held for the whole block, while musicMutex_ is held only for the copy below, so the game's
    // music calls never wait for a block to render. Code that needs both must take them in this
    // order.
    std::lock_guard synthLock(loopMutex_);
    uint64_t starts = 0;
    float volume = 0;
    {
        std::lock_guard lock(musicMutex_);
        rendering_ = playing_;  // keeps its buffer: no allocation on the mixer's thread
        starts = starts_;
        volume = musicVolume_;
    }
    // The whole block is written even when there is nothing to play.
    if (!loaded_.load(std::memory_order_acquire) || !loops_) {
        std::fill(out, out + 2 * frames, int16_t{0});
        return;
    }
    loops_->Render(out, frames, rendering_, starts, volume);
}

// Also true when no load is under way, as with no device or no thread, so a caller polling this
// does not wait for ever.
bool SdlAudio::isLoaded() const { return !loading_ || loaded_.load(std::memory_order_acquire); }

void SdlAudio::WaitUntilLoaded() {
    if (worker_) SDL_WaitThread(worker_, nullptr);
    // SDL frees the thread when it is waited for; clearing the pointer keeps the destructor from
    // waiting on it again.
    worker_ = nullptr;
    AnnounceLoad();
}

// Logs the outcome once, from the first call that finds the load done, not from the worker. It
// reads problems_ and report_ without the lock, which holds because they are not written after
// loaded_ is set.
void SdlAudio::AnnounceLoad() {
    if (announced_ || !loading_ || !loaded_.load(std::memory_order_acquire)) return;
    announced_ = true;
    for (const std::string& problem : problems_) Log::Warning("Audio", problem);
    // Nothing was loaded, and the problems above have already said why.
    if (report_.effects == 0 && report_.music == 0) return;
    char line[320];
    if (report_.soundFontRead)
        std::snprintf(line, sizeof line,
                      "sounds ready: cache read in %.0f ms (%zu effects, %zu music loops), soundfont read in %.0f ms, "
                      "%zu effects rendered in %.0f ms, %zu music loops rendered in %.0f ms; loops %s, %zu KB; synthesiser freed",
                      report_.cacheMs, report_.cachedEffects, report_.cachedMusic, report_.soundFontMs,
                      report_.effects - report_.cachedEffects, report_.effectsMs, report_.music - report_.cachedMusic,
                      report_.musicMs, std::string(music_loop::Format()).c_str(), report_.musicBytes / 1024);
    else
        std::snprintf(line, sizeof line,
                      "sounds ready: %zu effects and %zu music loops read from the cache in %.0f ms; loops %s, %zu KB",
                      report_.effects, report_.music, report_.cacheMs, std::string(music_loop::Format()).c_str(),
                      report_.musicBytes / 1024);
    Log::Info("Audio", line);
    if (skipped_ > 0) Log::Info("Audio", std::to_string(skipped_) + " effects asked for while loading were skipped");
}

// Null while loading and for an effect that was not rendered; tones are not looked up. The pointer
// stays good because rendered_ does not change after the load.
const std::vector<int16_t>* SdlAudio::EffectSamples(std::string_view name) const {
    if (!loaded_.load(std::memory_order_acquire)) return nullptr;
    auto it = rendered_.find(name);
    return it == rendered_.end() ? nullptr : &it->second->samples;
}

bool SdlAudio::HasMusic(std::string_view name) const {
    std::lock_guard lock(musicMutex_);
    return loaded_.load(std::memory_order_acquire) && loops_ && loops_->Has(name);
}

// The lock covers only the lookup. The loop outlives it because loops_ is set once, by the worker.
const MusicLoop* SdlAudio::MusicLoopOf(std::string_view name) const {
    std::lock_guard lock(musicMutex_);
    return loaded_.load(std::memory_order_acquire) && loops_ ? loops_->Find(name) : nullptr;
}

// What the mixer has been told to play, empty until the load is done even if PlayMusic was called.
// A copy, since another thread may replace the original.
std::string SdlAudio::playingMusic() const {
    std::lock_guard lock(musicMutex_);
    return playing_;
}

// Makes the tone at its first use and keeps it, since a chunk must outlive every channel playing
// it.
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
    // Skipped, not queued: an effect heard seconds after its cause would be wrong. Only the first
    // one is logged here; AnnounceLoad gives the total.
    if (loading_ && !loaded_.load(std::memory_order_acquire)) {
        if (skipped_++ == 0) Log::Info("Audio", "sounds are still loading: effects are skipped until they are ready");
        return;
    }
    AnnounceLoad();
    auto it = rendered_.find(clip);
    Mix_Chunk* chunk = it != rendered_.end() ? it->second->chunk : Tone(clip);
    if (!chunk) return;
    // Takes a free channel. With all 16 busy the result is -1 and the effect is dropped.
    const int channel = Mix_PlayChannel(-1, chunk, 0);
    // A channel keeps the volume of its last effect, so it has to be set for each one.
    if (channel >= 0) Mix_Volume(channel, MixerVolume(std::clamp(volume, 0.0f, 1.0f)));
}

// Works out what should sound from the clip, the playing flag and the loaded loops; the caller
// holds musicMutex_. If PlayMusic comes during the load, playing_ stays empty and starts_ does not
// move; finish then calls this with false, and the change from empty to the clip's name is enough
// to start it.
void SdlAudio::ApplyMusic(bool restart) {
    std::string wanted;
    if (musicPlaying_ && loaded_.load(std::memory_order_acquire) && loops_ && loops_->Has(musicClip_))
        wanted = musicClip_;
    // The mixer's thread starts a clip that differs from what it plays, or
    // the same one again when the start count moves on.
    if (restart && !wanted.empty()) ++starts_;
    playing_ = std::move(wanted);
}

// Setting the same clip again changes nothing, so the music does not jump back. A new clip starts
// at once if music is playing, otherwise it waits for PlayMusic. An empty one also clears the
// playing flag, so the next clip needs PlayMusic again.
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
    // NaN is tested apart because clamp's comparisons are all false for it and would let it
    // through.
    musicVolume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

// Starts from the beginning even when the clip is already playing, as the start count moves on.
void SdlAudio::PlayMusic() {
    AnnounceLoad();
    std::lock_guard lock(musicMutex_);
    if (musicClip_.empty()) return;
    musicPlaying_ = true;
    ApplyMusic(true);
}

// Keeps the clip, so PlayMusic alone can start it again.
void SdlAudio::StopMusic() {
    AnnounceLoad();
    std::lock_guard lock(musicMutex_);
    musicPlaying_ = false;
    ApplyMusic(false);
}

}  // namespace engine
