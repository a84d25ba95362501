// Music rendered once into loops: the render that goes round without a seam,
// its encoding, the cache that keeps effects and loops between starts (and
// renders again what it finds damaged), and the loop played through the mixer.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "content/AudioContent.hpp"
#include "content/Music.hpp"
#include "platform/Log.hpp"
#include "platform/sdl/LoopCache.hpp"
#include "platform/sdl/MusicLoop.hpp"
#include "platform/sdl/MusicSynth.hpp"
#include "platform/sdl/SdlAudio.hpp"

namespace {

namespace fs = std::filesystem;
using namespace GeneralMidi;

// Each test that renders needs this soundfont on disk: the rendering fixture's SetUp fails if the
// synthesiser cannot start, and the cache tests name it in their bank.
const std::string kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// Frames a second. Sample vectors here are interleaved stereo, so a second is 44100 frames but
// 88200 int16 values, and indices must be doubled when going from frames to samples.
constexpr int kRate = 44100;

// Gives a path with nothing at it, clearing whatever an earlier run left, so a test starts with a
// cold cache. The folder itself is not created: cache writes have to make it, and a test that puts
// a plain file there must see to the parent.
fs::path FreshFolder(const std::string& name) {
    const fs::path folder = fs::path(testing::TempDir()) / ("tessaroo_loops_" + name);
    fs::remove_all(folder);
    return folder;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A file that cannot be opened reads as empty rather than failing, so callers that depend on the
// contents check the size or compare the bytes.
std::vector<uint8_t> Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so a read straight after sees every byte.
// The parent folder must already exist.
void Spit(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- The cache file --------------------------------------------------------------------

TEST(LoopCache, KeepsAPayloadWholeAndRefusesAFileThatIsNotExactlyWhatWasWritten) {
    const fs::path folder = FreshFolder("cache");
    const fs::path file = folder / "deep" / "a.sound";
    std::string why;
    std::vector<uint8_t> payload(100000);
    // i * 7 alone would repeat every 256 bytes; adding i / 251 makes neighbouring stretches
    // differ. Byte 0 is 0 while byte 256 is 1792 + 1, which is 1 after the cast, so a block
    // dropped or moved would show in the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + i / 251);
    ASSERT_TRUE(engine::loop_cache::Write(file, payload, why)) << why;
    ASSERT_EQ(engine::loop_cache::Read(file, why), payload);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator{}), 1)
        << "no temporary file is left beside it";
    const std::vector<uint8_t> good = Slurp(file);

    // Besides the damaged bytes, a case holds the words the refusal must contain, so a file
    // refused for the wrong reason fails too.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    // Changes one bit in a copy and leaves the good bytes alone for the next case. The offsets
    // used below follow the header's layout: 10 and 15 fall in the length, 20 in the checksum. A
    // change to that layout has to move them.
    auto flipped = [&](size_t at) {
        auto b = good;
        b[at] ^= 0x40;
        return b;
    };
    const std::vector<Case> cases = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1000), "cut short"},
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 20), "not a sound cache file"},
        {"empty", {}, "not a sound cache file"},
        {"a byte of the payload changed", flipped(good.size() / 2), "checksum"},
        {"a byte of the checksum changed", flipped(20), "checksum"},
        {"a length past any sound", flipped(15), "damaged header"},
        {"a length longer than the file", flipped(10), "cut short"},
        {"a byte more", [&] { auto b = good; b.push_back(0); return b; }(), "longer than it says"},
        {"another kind of file", Bytes("OggS\0\0\0\0 not ours at all, but long enough for a header........"), "not a sound cache file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(file, c.bytes);
        // Cleared so that the message of the case before cannot satisfy the searches below.
        why.clear();
        EXPECT_FALSE(engine::loop_cache::Read(file, why).has_value());
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        EXPECT_NE(why.find(file.string()), std::string::npos) << "names the file: " << why;
    }
    // A missing file is refused as well, the ordinary state at a first start.
    fs::remove(file);
    EXPECT_FALSE(engine::loop_cache::Read(file, why).has_value());

    // A write that cannot land leaves what was there.
    ASSERT_TRUE(engine::loop_cache::Write(file, payload, why));
    // A plain file standing where a parent folder is needed stops the write whatever the user's
    // permissions are, so this also holds when the tests run as root.
    const fs::path blocked = folder / "blocked";
    Spit(blocked, Bytes("a file where the folder should be"));
    EXPECT_FALSE(engine::loop_cache::Write(blocked / "b.sound", payload, why));
    EXPECT_NE(why.find("blocked"), std::string::npos) << why;
    EXPECT_EQ(engine::loop_cache::Read(file, why), payload);
    fs::remove_all(folder);
}

TEST(LoopCache, TheFolderFollowsXdgCacheHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_CACHE_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copied before the first setenv, since the pointers from getenv may no longer be valid once
    // the environment changes.
    const std::string xdg = oldXdg ? oldXdg : "", home = oldHome ? oldHome : "";
    setenv("XDG_CACHE_HOME", "/tmp/x-cache", 1);
    setenv("HOME", "/tmp/a-home", 1);
    EXPECT_EQ(engine::loop_cache::DefaultFolder(), "/tmp/x-cache/tessaroo");
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    EXPECT_EQ(engine::loop_cache::DefaultFolder(), "/tmp/a-home/.cache/tessaroo") << "a relative value is ignored";
    unsetenv("XDG_CACHE_HOME");
    unsetenv("HOME");
    EXPECT_EQ(engine::loop_cache::DefaultFolder(), "") << "nowhere to keep it: rendered at each start";
    // Both variables are unset at this point, so one that was absent before the test needs
    // nothing, and only those that had a value are put back.
    if (oldXdg) setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    if (oldHome) setenv("HOME", home.c_str(), 1);
}

// ---- Rendering and encoding a loop -------------------------------------------------------

// Two seconds at 120 beats a minute: a flute note at the start and strings held to
// the last beat, whose release and reverb ring on past the end.
engine::MusicSound ShortClip() {
    // Notes are start beat, length in beats, key and velocity. The strings start at beat 2 and
    // last 2 beats, ending exactly on beat 4, the end of the loop, so their release can only sound
    // past it.
    Part flute{"Flute", 0, kFlute, 110, 64, 60, {{0, 0.9, 76, 100}, {1, 0.9, 79, 90}}};
    Part strings{"Strings", 1, kStrings, 110, 64, 90, {{2, 2, 60, 110}, {2, 2, 67, 110}}};
    Part drums{"Drums", kDrumChannel, 0, 100, 64, 40, {{0, 0.2, kKick, 110}, {3, 0.2, kKick, 90}}};
    // The stated 2.0 seconds must agree with the tempo and beats given to WriteMidiFile: 4 beats
    // at 120 a minute are 4 * 60 / 120 = 2 seconds. Change one and the other has to follow.
    engine::MusicSound clip{"Short", WriteMidiFile({flute, strings, drums}, 120, 4), {}, 2.0};
    // The channel settings travel beside the MIDI bytes, taken from the same parts so that the two
    // cannot disagree.
    for (const Part* p : {&flute, &strings, &drums}) clip.channels.push_back({p->channel, p->program, p->volume, p->pan, p->reverb});
    return clip;
}

// The biggest step from one frame to the next over [from, to), either channel.
int MaxStep(const std::vector<int16_t>& s, size_t from, size_t to) {
    // Starts one frame in, because each step looks back at the frame before; the step into `from`
    // itself is not counted. The int16 values widen to int before the subtraction, so a swing from
    // -32768 to 32767 does not overflow.
    int step = 0;
    for (size_t f = from + 1; f < to; ++f)
        for (int c = 0; c < 2; ++c) step = std::max(step, std::abs(s[2 * f + c] - s[2 * (f - 1) + c]));
    return step;
}

// The step from the last frame of the loop to its first, either channel.
int SeamStep(const std::vector<int16_t>& s) {
    // Needs at least one frame: with an empty vector the subtraction would wrap round to a huge
    // index.
    const size_t last = s.size() / 2 - 1;
    return std::max(std::abs(s[0] - s[2 * last]), std::abs(s[1] - s[2 * last + 1]));
}

// Within 10 ms either side of the seam, the steps the music itself makes.
int StepsNearTheSeam(const std::vector<int16_t>& s) {
    // 10 ms is 441 frames, so the loop must be at least that long. The step across the seam is
    // left out on purpose: the tests hold SeamStep against this value, which makes the limit
    // follow the music instead of being a fixed number.
    const size_t frames = s.size() / 2, near = kRate / 100;
    return std::max(MaxStep(s, 0, near), MaxStep(s, frames - near, frames));
}

// Takes both channels together, hence the division by twice the frames. The range must not be
// empty, or it divides by zero.
double Rms(const std::vector<int16_t>& s, size_t fromFrame, size_t toFrame) {
    double energy = 0;
    for (size_t i = 2 * fromFrame; i < 2 * toFrame; ++i) energy += static_cast<double>(s[i]) * s[i];
    return std::sqrt(energy / static_cast<double>(2 * (toFrame - fromFrame)));
}

// GoogleTest builds a new fixture for each test, so each has its own synthesiser. If that fails to
// start, the fatal assertion in SetUp keeps the test body from running.
class LoopRendering : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(synth_.ok()) << synth_.error(); }
    // Renders with no cancel flag. ASSERT macros cannot be used in a function that returns a
    // value, so a failure is only recorded here, and callers must check for an empty result before
    // indexing into it.
    std::vector<int16_t> Render(const engine::MusicSound& clip, size_t frames) {
        std::string error;
        auto out = engine::music_loop::Render(synth_.settings(), synth_.font(), clip, frames, nullptr, error);
        EXPECT_EQ(out.size(), 2 * frames) << error;
        return out;
    }
    engine::MusicSynth synth_{kSoundFont};
};

TEST_F(LoopRendering, TheTailIsFoldedOntoTheStartSoTheLastFrameLeadsIntoTheFirst) {
    const engine::MusicSound clip = ShortClip();
    const size_t loop = engine::music_loop::LoopFrames(clip);
    ASSERT_EQ(loop, 2u * kRate);
    const auto folded = Render(clip, loop);
    // Long enough that the whole tail lands past the end without going round.
    const auto open = Render(clip, 7 * loop);
    ASSERT_FALSE(folded.empty());
    ASSERT_FALSE(open.empty());
    // Checks the test's own premise: without sound in the quarter second after the end there would
    // be nothing to fold, and the comparison below would pass for a render that ignores the tail.
    EXPECT_GT(Rms(open, loop, loop + kRate / 4), 100) << "the strings ring on past the end: there is a tail to fold";
    EXPECT_GT(Rms(open, 0, loop), 300);
    // Sample i of the folded loop is checked against the sum of the open render at i, i + 176400,
    // i + 352800 and so on, seven terms in all. The stride is 2 * loop samples, a whole number of
    // frames, so left is added to left and right to right.
    for (size_t i = 0; i < 2 * loop; ++i) {
        int expected = 0;
        for (size_t k = i; k < open.size(); k += 2 * loop) expected += open[k];
        // Where the summed tail is louder than 16 bits can hold, the loop is expected to be
        // clipped, not wrapped round.
        expected = std::clamp(expected, -32767, 32767);
        // The margin of 2 allows for rounding, since each open sample was already a whole number
        // before being added here. ASSERT stops at the first bad sample instead of reporting up to
        // 176400 of them.
        ASSERT_LE(std::abs(folded[i] - expected), 2) << "sample " << i << ": the render plus its tail from each time round";
    }
    // Cut off at its end, the track would jump back to its first frame.
    std::vector<int16_t> cut(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(2 * loop));
    // The counterpart of the check after it: the same measure must find a jump in an unfolded
    // loop, or passing it would mean little.
    EXPECT_GT(SeamStep(cut), StepsNearTheSeam(cut)) << "the fold is what the seam needs";
    EXPECT_LE(SeamStep(folded), StepsNearTheSeam(folded)) << "no jump across the seam";

    std::string error;
    // The flag is set before the render begins, so it must come back empty, with an error naming
    // the clip.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(engine::music_loop::Render(synth_.settings(), synth_.font(), clip, loop, &cancel, error).empty());
    EXPECT_NE(error.find("Short"), std::string::npos) << error;
    // Only the four-byte tag of a MIDI header with nothing after it, so the file cannot be parsed.
    // This too must give an empty result and an error naming the clip.
    EXPECT_TRUE(engine::music_loop::Render(synth_.settings(), synth_.font(), {"Broken", {'M', 'T', 'h', 'd'}, {}, 2},
                                           kRate, nullptr, error)
                    .empty());
    EXPECT_NE(error.find("Broken"), std::string::npos) << error;
}

TEST_F(LoopRendering, TheEncodedLoopHasExactlyItsFramesGoesRoundToItsFirstSampleAndJoinsWithoutAJump) {
    const engine::MusicSound clip = ShortClip();
    const size_t loop = engine::music_loop::LoopFrames(clip);
    const auto samples = Render(clip, loop);
    std::string error;
    std::vector<uint8_t> encoded = engine::music_loop::Encode(samples, error);
    ASSERT_FALSE(encoded.empty()) << error;
    EXPECT_EQ(engine::music_loop::Encode(samples, error), encoded) << "the same loop gives the same bytes";
    auto player = engine::MusicLoop::Open(encoded, loop, error);
    ASSERT_TRUE(player) << error;
    EXPECT_EQ(player->frames(), loop);

    // Read in the mixer's blocks, one and a half times round.
    const size_t total = loop + loop / 2;
    std::vector<int16_t> heard(2 * total);
    // 88200 is no multiple of 1024: after 86 blocks (88064 frames) the next read has 136 frames
    // left before the end, so a single Read must cross the seam. The last block is the 204 frames
    // that remain of 132300.
    for (size_t at = 0; at < total; at += 1024) player->Read(heard.data() + 2 * at, static_cast<int>(std::min<size_t>(1024, total - at)));
    for (size_t i = 0; i < 2 * (total - loop); ++i)
        ASSERT_EQ(heard[2 * loop + i], heard[i]) << "sample " << i << " of the second time round";
    std::vector<int16_t> once(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(2 * loop));
    // Checked again after decoding, because an encoding with loss may alter the samples on either
    // side of the seam.
    EXPECT_LE(SeamStep(once), StepsNearTheSeam(once)) << "no jump across the seam once encoded";
    // Plain PCM must give back the very samples. Any other format may change them, so there the
    // loop is only required to be less than a tenth louder than its source.
    if (engine::music_loop::Format() == "pcm-s16le") EXPECT_EQ(once, samples);
    else EXPECT_LT(Rms(once, 0, loop), Rms(samples, 0, loop) * 1.1);
    // The player now stands half way through its second round, so the rewind has real work to do.
    player->Rewind();
    std::vector<int16_t> again(2 * 512);
    player->Read(again.data(), 512);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), heard.begin())) << "a rewind starts at the first sample";

    // A loop of another length, or bytes cut short, is refused rather than played.
    EXPECT_FALSE(engine::MusicLoop::Open(encoded, loop + 1, error));
    EXPECT_FALSE(engine::MusicLoop::Open(std::vector<uint8_t>(encoded.begin(), encoded.begin() + encoded.size() / 2), loop, error));
    EXPECT_FALSE(engine::MusicLoop::Open(Bytes("noise noise noise noise"), loop, error));
    EXPECT_FALSE(error.empty());
}

// The game's own two tracks, as rendered for play: each joins without a jump.
TEST_F(LoopRendering, TheGameTracksJoinWithoutAJump) {
    const engine::SoundBank bank = GameSoundBank(kSoundFont);
    ASSERT_EQ(bank.music.size(), 2u);
    for (const engine::MusicSound& clip : bank.music) {
        SCOPED_TRACE(clip.name);
        const size_t loop = engine::music_loop::LoopFrames(clip);
        // LoopFrames works out the length from the clip; this pins it to within 10 ms, or 441
        // frames. A change to a track's tempo or number of beats has to be matched here.
        EXPECT_NEAR(static_cast<double>(loop) / kRate, clip.name == "MenuMusic" ? 40.0 : 55.38, 0.01);
        const auto samples = Render(clip, loop);
        ASSERT_FALSE(samples.empty());
        EXPECT_LE(SeamStep(samples), StepsNearTheSeam(samples));
        std::string error;
        auto player = engine::MusicLoop::Open(engine::music_loop::Encode(samples, error), loop, error);
        ASSERT_TRUE(player) << error;
        std::vector<int16_t> heard(2 * loop);
        for (size_t at = 0; at < loop; at += 4096) player->Read(heard.data() + 2 * at, static_cast<int>(std::min<size_t>(4096, loop - at)));
        // The render was held to the same limit above; this repeats it on what the player gives
        // back, so a jump brought in by the encoding is told apart from one in the render.
        EXPECT_LE(SeamStep(heard), StepsNearTheSeam(heard));
        std::cout << clip.name << ": " << loop << " frames, " << player->encodedBytes() << " bytes as "
                  << engine::music_loop::Format() << ", seam step " << SeamStep(heard) << ", steps near it up to "
                  << StepsNearTheSeam(heard) << "\n";
    }
}

// ---- The backend: the cache across starts, and the loop through the mixer --------------------

size_t LogLinesWith(std::string_view word) {
    // Counts what the log still holds, from every start since the last Log::Clear. Tests that
    // expect an exact number must clear the log first.
    size_t n = 0;
    for (const engine::LogEntry& e : engine::Log::Recent("Audio"))
        if (e.message.find(word) != std::string::npos) ++n;
    return n;
}

// Two effects of the game and the short clip, kept in `folder`.
engine::SoundBank SmallBank(const fs::path& folder) {
    // Two calls with the same folder give equal banks, which is what lets a later start find the
    // files of an earlier one.
    engine::SoundBank game = GameSoundBank(kSoundFont);
    engine::SoundBank bank;
    bank.soundFont = kSoundFont;
    bank.effects = {game.effects.at(0), game.effects.at(1)};
    bank.music = {ShortClip()};
    bank.cacheFolder = folder.string();
    return bank;
}

// What one start of the backend left behind. The effect's samples are copied, because the backend
// that owns them is gone by the time a test compares them.
struct Start {
    engine::SdlAudio::LoadReport report;
    int soundFontsRead = 0;
    std::vector<int16_t> effect;
    size_t loopFrames = 0;
};

// The backend lives only as long as this call, so each call stands for a separate start of the
// game. The load must have finished before the report and sounds are read. SoundFontLoads is a
// running count, so the difference across the load is this start's share. An effect that is
// missing leaves the samples empty, and a missing loop leaves 0 frames.
Start StartWith(const engine::SoundBank& bank) {
    const int before = engine::SoundFontLoads();
    engine::SdlAudio audio;
    EXPECT_TRUE(audio.isOpen());
    audio.Load(bank);
    audio.WaitUntilLoaded();
    Start s{audio.loadReport(), engine::SoundFontLoads() - before, {}, 0};
    if (const auto* e = audio.EffectSamples(bank.effects.at(0).name)) s.effect = *e;
    if (const auto* loop = audio.MusicLoopOf("Short")) s.loopFrames = loop->frames();
    return s;
}

class LoopCacheAcrossStarts : public testing::Test {
protected:
    // The driver is set before each test, as SDL looks at it when audio is opened. That also
    // undoes the disk driver chosen by the mixer test. Clearing the log keeps one test's lines out
    // of the next one's counts.
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::Log::Clear();
    }
};

TEST_F(LoopCacheAcrossStarts, ALaterStartReadsTheCacheWithoutTheSoundfontAndRendersAgainWhatIsDamaged) {
    const fs::path folder = FreshFolder("starts");
    const engine::SoundBank bank = SmallBank(folder);

    const Start first = StartWith(bank);
    EXPECT_TRUE(first.report.soundFontRead);
    EXPECT_EQ(first.soundFontsRead, 1);
    EXPECT_EQ(first.report.effects, 2u);
    EXPECT_EQ(first.report.music, 1u);
    EXPECT_EQ(first.loopFrames, 2u * kRate);
    // Listed now, before the changed bank below adds a file of its own, so the damage loop goes
    // over just the files that belong to `bank`.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 2u) << "one file for the effects, one for the loop";

    const Start warm = StartWith(bank);
    EXPECT_FALSE(warm.report.soundFontRead);
    EXPECT_EQ(warm.soundFontsRead, 0) << "nothing to render: no synthesiser, no soundfont";
    EXPECT_EQ(warm.report.cachedEffects, 2u);
    EXPECT_EQ(warm.report.cachedMusic, 1u);
    EXPECT_EQ(warm.effect, first.effect);
    EXPECT_EQ(warm.loopFrames, first.loopFrames);
    // One line from two starts: the first had nothing to read, and the second reports its reading
    // once.
    EXPECT_EQ(LogLinesWith("read from the cache"), 1u);

    // Another soundfont, or other notes, are other files: the old ones are not played for them.
    engine::SoundBank changed = bank;
    changed.music[0].midi = WriteMidiFile({{"Flute", 0, kFlute, 110, 64, 60, {{0, 1, 72, 100}}}}, 120, 4);
    // The channel list must match the new notes, which use the flute's channel alone.
    changed.music[0].channels = {{0, kFlute, 110, 64, 60}};
    const Start other = StartWith(changed);
    EXPECT_EQ(other.report.cachedMusic, 0u);
    // The effects are kept apart from the music, so new notes in a track do not cost a new render
    // of them.
    EXPECT_EQ(other.report.cachedEffects, 2u);
    // Starting over drops the changed track's file. The bank gives the same file names as before,
    // so the paths in `files` are valid again.
    fs::remove_all(folder);
    StartWith(bank);

    // Damage each file in turn, by cutting it short or changing a byte: it is rendered again and mended.
    for (const fs::path& file : files) {
        // Each round relies on the one before having mended the file, so it begins with both files
        // good and damages just one.
        for (bool cut : {true, false}) {
            SCOPED_TRACE(file.filename().string() + (cut ? ", cut short" : ", a byte changed"));
            engine::Log::Clear();
            auto bytes = Slurp(file);
            ASSERT_GT(bytes.size(), 1000u);
            // Both kinds of damage reach 300 bytes back from the end, which the size check above
            // makes valid.
            if (cut) bytes.resize(bytes.size() - 300);
            else bytes[bytes.size() - 300] ^= 0x01;
            Spit(file, bytes);
            const Start mended = StartWith(bank);
            EXPECT_TRUE(mended.report.soundFontRead);
            // These totals count sounds that are ready by either route, so they stay at 2 and 1
            // though one file was read and the other rendered.
            EXPECT_EQ(mended.report.effects, 2u);
            EXPECT_EQ(mended.report.music, 1u);
            // Each comparison adds 1 if that file came from the cache. With the effects damaged
            // the sum is 0 + 1; a sum of 2 would mean the damage went unnoticed, and 0 that the
            // good file was thrown away too.
            EXPECT_EQ((mended.report.cachedEffects == 2) + (mended.report.cachedMusic == 1), 1) << "only the damaged file";
            // Holds for either damaged file: effects rendered again must equal the first render
            // sample for sample, just as cached ones do.
            EXPECT_EQ(mended.effect, first.effect);
            EXPECT_EQ(LogLinesWith(file.string()), 1u) << "the damage is logged, naming the file";
            const Start after = StartWith(bank);
            EXPECT_FALSE(after.report.soundFontRead) << "the file was written again";
        }
    }
    fs::remove_all(folder);
}

TEST_F(LoopCacheAcrossStarts, WithNowhereToKeepThemTheSoundsStillPlay) {
    const fs::path folder = FreshFolder("nowhere");
    // Spit does not make folders, so the parent has to be there first.
    fs::create_directories(folder.parent_path());
    Spit(folder, Bytes("a file where the cache folder should be"));
    const Start s = StartWith(SmallBank(folder));
    EXPECT_EQ(s.report.effects, 2u);
    EXPECT_EQ(s.report.music, 1u);
    EXPECT_GE(LogLinesWith("not kept"), 1u);
    fs::remove(folder);
}

// The disk driver writes what the mixer plays; at full volume the music hook's
// output is the loop's samples, so the file shows the loop going round.
TEST_F(LoopCacheAcrossStarts, ThroughTheMixerALoopedTrackStartsAgainAtItsFirstSample) {
    const fs::path folder = FreshFolder("mixer");
    const engine::SoundBank bank = SmallBank(folder);
    StartWith(bank);  // renders and keeps it, so the disk run below starts at once
    std::string error;
    std::vector<int16_t> loop;
    {
        // The folder holds two files, and the loop's is known by its name's "music-" prefix.
        const fs::path file = *std::find_if(fs::directory_iterator(folder), fs::directory_iterator{},
                                            [](const auto& e) { return e.path().filename().string().rfind("music-", 0) == 0; });
        auto payload = engine::loop_cache::Read(file, error);
        ASSERT_TRUE(payload) << error;
        // The reference is read through a player rather than rendered afresh, because an encoding
        // with loss would not give back the rendered samples, and the comparison below is exact.
        auto player = engine::MusicLoop::Open(std::move(*payload), 2 * kRate, error);
        ASSERT_TRUE(player) << error;
        // 2 * kRate frames of two channels make 4 * kRate samples, one whole round.
        loop.resize(4 * kRate);
        player->Read(loop.data(), 2 * kRate);
    }

    const fs::path raw = fs::path(testing::TempDir()) / "tessaroo_loop_mixer.raw";
    // The file's size is used as a clock further down, so one left by an earlier run must go
    // first.
    fs::remove(raw);
    // All three variables have to be set before the SdlAudio below is built, since SDL reads them
    // when it opens the device.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "4", 1);  // a 1024-frame block every 4 ms: faster than real time
    {
        engine::SdlAudio audio;
        ASSERT_TRUE(audio.isOpen());
        audio.Load(bank);
        audio.WaitUntilLoaded();
        audio.SetMusicClip("Short");
        audio.PlayMusic();
        // In bytes: a stereo 16-bit frame takes 4, so three rounds of 88200 frames are 1058400.
        // The size so far is added because the device has been writing since it opened, before the
        // music began. At 1024 frames every 4 ms this takes about a second.
        const uintmax_t need = fs::file_size(raw) + 4 * (3 * 2 * kRate);  // three times round, and the start
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Should the output come too slowly, the loop ends at the deadline and the size check
        // further down fails, so the test cannot hang.
        while (std::chrono::steady_clock::now() < deadline && fs::file_size(raw) < need)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    unsetenv("SDL_DISKAUDIODELAY");
    // Read only after the block above has ended and the backend is gone, so the file is no longer
    // growing.
    const auto bytes = Slurp(raw);
    std::vector<int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    fs::remove(raw);

    // Where the music came in: past its 40 ms fade-in, a stretch of the file equals the loop's.
    const size_t past = 2 * (kRate / 20), probe = 2 * 256;
    size_t at = std::string::npos;
    // Looks for 256 frames of the loop taken from 50 ms in, where the fade is over. Going up by 2
    // keeps the search on the left channel, and the first match ends it. Taking `past` off again
    // gives where the loop's first sample lies: a match at 50000 puts it at 50000 - 4410 = 45590.
    for (size_t i = 0; i + probe < out.size() && at == std::string::npos; i += 2)
        if (std::equal(loop.begin() + static_cast<std::ptrdiff_t>(past), loop.begin() + static_cast<std::ptrdiff_t>(past + probe),
                       out.begin() + static_cast<std::ptrdiff_t>(i)))
            at = i - past;
    ASSERT_NE(at, std::string::npos) << "the loop's samples were not found in what the mixer played";
    const size_t period = loop.size();
    ASSERT_GE(out.size(), at + 2 * period + period / 2);
    // The first round is not compared, as its opening is changed by the fade. The second is
    // compared in full. i / 2 runs over the first half of the third, touching each sample twice,
    // which is why two and a half periods were asked for above.
    for (size_t i = 0; i < period; ++i) {
        ASSERT_EQ(out[at + period + i], loop[i]) << "the second time round, sample " << i;
        ASSERT_EQ(out[at + 2 * period + i / 2], loop[i / 2]) << "the third time round";
    }
    fs::remove_all(folder);
}

}  // namespace
