// The game's sounds: the MIDI files its music and effects are written as, the
// two tracks as note data, effects rendered through the soundfont, and the
// audio backend loading all of it on a thread of its own.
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
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>

#include "content/AudioContent.hpp"
#include "content/Music.hpp"
#include "content/SoundEffects.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/sdl/EffectRenderer.hpp"
#include "platform/sdl/MusicSynth.hpp"
#include "platform/sdl/SdlAudio.hpp"
#include "session/AudioAssistant.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

// The tests that render real music or effects need this file installed on the machine; the tests
// of a missing soundfont use paths of their own.
const std::string kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// ---- A Standard MIDI File read back independently of the writer ----------------

struct MidiEvent {
    // Counted from the start of the track, not from the event before as in the file.
    uint32_t tick;
    uint8_t status;  // 0xFF for meta events
    // For a meta event the type byte comes first and its payload after it, without the length. For
    // a channel message these are its one or two data bytes.
    std::vector<uint8_t> data;
};

struct MidiTrack {
    std::vector<MidiEvent> events;
    uint32_t endTick = 0;
    bool ended = false;
    // Events that came without a status byte of their own and took over the one before.
    int runningStatusEvents = 0;
};

struct MidiFile {
    int format = -1;
    // Ticks in a quarter note.
    int division = 0;
    std::vector<MidiTrack> tracks;
};

// Reads up to four bytes, most significant first: 0x01 0xE0 gives 1 * 256 + 224 = 480. Reading
// past the end throws std::out_of_range through at().
uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b.at(at + i);
    return v;
}

// Throws std::runtime_error on anything malformed: lengths, a missing end of track.
MidiFile ParseMidi(const std::vector<uint8_t>& b) {
    auto fail = [](const std::string& why) { throw std::runtime_error(why); };
    // The size is tested first, so the reads behind it stay inside the buffer. The 14 bytes are
    // the chunk name, its length and the six bytes of header that length must announce.
    if (b.size() < 14 || std::string(b.begin(), b.begin() + 4) != "MThd" || BigEndian(b, 4, 4) != 6) fail("no header");
    MidiFile file;
    file.format = static_cast<int>(BigEndian(b, 8, 2));
    const uint32_t count = BigEndian(b, 10, 2);
    file.division = static_cast<int>(BigEndian(b, 12, 2));
    size_t at = 14;
    for (uint32_t t = 0; t < count; ++t) {
        if (at + 8 > b.size() || std::string(b.begin() + at, b.begin() + at + 4) != "MTrk") fail("no track chunk");
        // The chunk's length does not count its own eight bytes of name and length.
        const size_t end = at + 8 + BigEndian(b, at + 4, 4);
        if (end > b.size()) fail("a track runs past the file");
        at += 8;
        MidiTrack track;
        uint32_t tick = 0;
        uint8_t status = 0;
        // Reads a MIDI variable-length number and moves `at` past it. Each byte gives seven bits,
        // and a set high bit says another follows: 0x83 0x60 is 3 * 128 + 96 = 480.
        auto varLength = [&] {
            uint32_t v = 0;
            for (int i = 0; i < 4; ++i) {
                const uint8_t c = b.at(at++);
                v = (v << 7) | (c & 0x7F);
                if (!(c & 0x80)) return v;
            }
            fail("a variable length longer than four bytes");
            // Never reached, as fail throws; it is here because the lambda must return a value on
            // every path.
            return v;
        };
        while (at < end && !track.ended) {
            // The file stores the gap since the last event; adding it up gives the absolute tick.
            tick += varLength();
            // Only looked at, not consumed: without a status byte of its own, the event's first
            // data byte is this one.
            uint8_t first = b.at(at);
            if (first == 0xFF) {
                const uint8_t type = b.at(at + 1);
                at += 2;
                const uint32_t length = varLength();
                MidiEvent e{tick, 0xFF, {type}};
                e.data.insert(e.data.end(), b.begin() + at, b.begin() + at + length);
                at += length;
                if (type == 0x2F) {
                    track.ended = true;
                    track.endTick = tick;
                }
                track.events.push_back(e);
                // A meta event ends running status, so the next channel message must bring its own
                // status byte or the parse fails.
                status = 0;
                continue;
            }
            // Status bytes have the high bit set and data bytes do not, which is how a left-out
            // status is recognised.
            if (first & 0x80) {
                status = first;
                ++at;
            } else {
                if (!status) fail("data without a status");
                ++track.runningStatusEvents;
            }
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            const int size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            MidiEvent e{tick, status, {}};
            for (int i = 0; i < size; ++i) e.data.push_back(b.at(at++));
            track.events.push_back(e);
        }
        // The loop also stops at an end-of-track event, so comparing `at` with `end` catches bytes
        // left behind it as well as an event that ran over the chunk.
        if (!track.ended || at != end) fail("a track without its end-of-track event at its end");
        file.tracks.push_back(track);
        at = end;
    }
    if (at != b.size()) fail("bytes after the last track");
    return file;
}

// One note as it would be heard, with its start and end in absolute ticks.
struct Sounding {
    uint32_t on, off;
    int key, velocity;
};

// Note-ons paired with their note-offs, per channel and key; fails on a note left sounding.
std::vector<Sounding> Notes(const MidiTrack& track) {
    std::vector<Sounding> out;
    // Notes still sounding, by channel and key, each with its starting tick and velocity.
    std::map<std::pair<int, int>, std::pair<uint32_t, int>> open;
    for (const MidiEvent& e : track.events) {
        const int kind = e.status & 0xF0;
        if (kind != 0x80 && kind != 0x90) continue;
        const auto id = std::make_pair(e.status & 0x0F, static_cast<int>(e.data[0]));
        // A note-on with velocity 0 counts as a note-off, as the MIDI standard has it, so it falls
        // through to the branch below.
        if (kind == 0x90 && e.data[1] > 0) {
            EXPECT_EQ(open.count(id), 0u) << "key " << id.second << " struck while it still sounds, at tick " << e.tick;
            open[id] = {e.tick, e.data[1]};
        } else if (auto it = open.find(id); it != open.end()) {
            // Notes are listed in the order they end, not the order they start. A note-off for a
            // key that is not sounding is ignored.
            out.push_back({it->second.first, e.tick, id.second, it->second.second});
            open.erase(it);
        }
    }
    EXPECT_TRUE(open.empty()) << open.size() << " notes never end";
    return out;
}

// ---- The MIDI writer -------------------------------------------------------------

TEST(MidiFileWriter, WritesAFileThatReadsBackNoteForNote) {
    // Two eighths of one key where the first rings over the second, a chord,
    // and a note that runs past the end of the two-bar file.
    Part part{"Lead", 2, 12, 90, 30, 50,
              {{0, 1.0, 60, 100}, {0.5, 0.5, 60, 90}, {1, 1, 64, 80}, {1, 1, 67, 80}, {7, 4, 72, 70}, {9, 1, 74, 70}}};
    // 120 beats a minute and a length of 8 beats, which at 480 ticks a beat is 3840 ticks.
    const auto bytes = WriteMidiFile({part}, 120, 8);
    const MidiFile file = ParseMidi(bytes);
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.division, 480);
    ASSERT_EQ(file.tracks.size(), 2u) << "a tempo track and one for the part";
    for (const MidiTrack& track : file.tracks) EXPECT_EQ(track.endTick, 8u * 480) << "every track ends on the loop";

    const MidiEvent& tempo = file.tracks[0].events[0];
    // 0x51 is the tempo event's type, and 60000000 / 120 = 500000 is 0x07A120.
    EXPECT_EQ(tempo.data, (std::vector<uint8_t>{0x51, 0x07, 0xA1, 0x20})) << "500000 microseconds a beat";

    const MidiTrack& lead = file.tracks[1];
    bool program = false;
    // 0xC2 is a program change on channel 2, the channel given to the part above.
    for (const MidiEvent& e : lead.events) program |= e.status == 0xC2 && e.data[0] == 12;
    EXPECT_TRUE(program);
    EXPECT_GT(lead.runningStatusEvents, 0) << "repeated statuses are left out";
    const std::vector<Sounding> notes = Notes(lead);
    ASSERT_EQ(notes.size(), 5u) << "the note after the end is dropped";
    // Looks a note up by key and starting tick, since the list is ordered by ending. A note that
    // is not there is reported and returned as zeros, so the later checks still run.
    auto find = [&](int key, uint32_t on) {
        for (const Sounding& s : notes)
            if (s.key == key && s.on == on) return s;
        ADD_FAILURE() << "no key " << key << " at tick " << on;
        return Sounding{};
    };
    // The first note was written a full beat long, to tick 480, but the key is struck again at
    // beat 0.5, which is tick 240.
    EXPECT_EQ(find(60, 0).off, 240u) << "a key struck again ends the note before it";
    EXPECT_EQ(find(60, 240).off, 480u);
    EXPECT_EQ(find(67, 480).velocity, 80);
    // Written to last until beat 11; the file ends at beat 8.
    EXPECT_EQ(find(72, 7 * 480).off, 8u * 480) << "cut at the end of the file";
}

TEST(MidiFileWriter, BadNotesAreRefusedNamingThePartAndNote) {
    struct Case {
        Part part;
        std::string expected;
    };
    // Each part breaks one limit: keys, velocities and programs go up to 127 and channels up to
    // 15, a velocity of 0 would mean a note-off, and no note starts before beat 0. Notes are
    // counted from 1 in the messages.
    const std::vector<Case> cases = {
        {{"Bass", 0, 32, 100, 64, 40, {{0, 1, 60, 80}, {1, 1, 128, 80}}}, "part \"Bass\", note 2: key"},
        {{"Bass", 0, 32, 100, 64, 40, {{0, 1, 60, 0}}}, "note 1: velocity"},
        {{"Bass", 0, 32, 100, 64, 40, {{-1, 1, 60, 80}}}, "note 1: negative"},
        {{"Bass", 16, 32, 100, 64, 40, {}}, "part \"Bass\": channel"},
        {{"Bass", 0, 128, 100, 64, 40, {}}, "part \"Bass\": program"},
    };
    for (const Case& c : cases) {
        try {
            WriteMidiFile({c.part}, 100, 4);
            // Reached only if the writer did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted, expected: " << c.expected;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(TuneNotation, BarsMustBeFullAndNotesKnown) {
    // Bars of 4 beats, starting at beat 8, with velocity 70. The first bar is 1.5 + 0.5 + 2 = 4
    // beats, so D4 falls on 8 + 1.5 = 9.5 and the second bar starts at 12. The rest takes time but
    // yields no note.
    const auto notes = ParseTune("C4q. D4e rh | F#5w", 4, 8, 70);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].key, 60);
    EXPECT_DOUBLE_EQ(notes[1].beat, 9.5);
    // C4 is 60, so C5 is 72 and F sharp six semitones above it is 78.
    EXPECT_EQ(notes[2].key, 78);
    EXPECT_DOUBLE_EQ(notes[2].beat, 12);

    // In turn: a last bar with only 2 of its 4 beats, a letter that is no note, and a length that
    // is not known. The message must name the bar or quote the note.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"C4w | E4h", "bar 2 of the tune has 2"},
        {"C4q H4q C4h", "\"H4q\" in bar 1"},
        {"C4x C4q C4h", "\"C4x\""},
    };
    for (const auto& [tune, expected] : bad) {
        try {
            ParseTune(tune, 4);
            ADD_FAILURE() << tune << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
        }
    }
}

// ---- The two tracks ----------------------------------------------------------------

TEST(MusicTracks, EachLoopsWithoutASeamAndKeepsItsInstrumentsInRange) {
    for (const MusicTrack& track : {MenuMusicTrack(), FieldMusicTrack()}) {
        SCOPED_TRACE(track.name);
        // Beats divided by beats a minute, times 60; the loop must last between half a minute and
        // 65 seconds.
        const double seconds = track.LoopBeats() * 60 / track.tempo;
        EXPECT_GE(seconds, 30);
        EXPECT_LE(seconds, 65);

        int pitched = 0;
        bool drums = false;
        for (const Part& part : track.parts) {
            SCOPED_TRACE(part.name);
            ASSERT_FALSE(part.notes.empty());
            // Channels count from 0 here, so 9 is MIDI channel 10, the percussion channel.
            drums |= part.channel == 9;
            if (part.channel != 9) ++pitched;
            for (const Note& n : part.notes) {
                EXPECT_GE(n.beat, 0);
                // The small slack absorbs rounding in the sum of two doubles. The writer cuts a
                // note at the end of the file, so one that rang over would be clipped at the seam.
                EXPECT_LE(n.beat + n.beats, track.LoopBeats() + 1e-9) << "a note rings over the loop, at beat " << n.beat;
                EXPECT_GT(n.beats, 0);
                // Pitched parts stay where these instruments sound well; drums use the General MIDI kit.
                if (part.channel == 9) {
                    EXPECT_TRUE(n.key >= 35 && n.key <= 81) << n.key;
                } else {
                    EXPECT_TRUE(n.key >= 28 && n.key <= 100) << n.key;
                }
            }
        }
        EXPECT_TRUE(drums) << "light percussion on channel 10";
        EXPECT_GE(pitched, 3) << "melody, harmony and bass";

        const MidiFile file = ParseMidi(WriteMidiFile(track));
        ASSERT_EQ(file.tracks.size(), track.parts.size() + 1);
        uint32_t lastOff = 0;
        for (const MidiTrack& t : file.tracks) {
            EXPECT_EQ(t.endTick, static_cast<uint32_t>(track.LoopBeats() * 480)) << "the last bar ends on the loop";
            for (const Sounding& s : Notes(t)) lastOff = std::max(lastOff, s.off);
        }
        // Some note must end after the last bar begins; otherwise the loop would close on a bar of
        // silence.
        EXPECT_GT(lastOff, static_cast<uint32_t>((track.LoopBeats() - track.beatsPerBar) * 480)) << "the last bar is played";
    }
}

// ---- Effects -------------------------------------------------------------------------

int Peak(const std::vector<int16_t>& samples, size_t from, size_t to) {
    // `from` and `to` index samples, not frames: stereo is interleaved, so frame n starts at 2 *
    // n. `to` may lie past the end and is clamped. Widening to int lets -32768 have a magnitude.
    int peak = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

// Root mean square of the samples, a measure of loudness that one stray peak hardly moves. Unlike
// in Peak, `to` is not clamped and must not pass the end. An empty range gives 0.
double Rms(const std::vector<int16_t>& samples, size_t from, size_t to) {
    double energy = 0;
    for (size_t i = from; i < to; ++i) energy += static_cast<double>(samples[i]) * samples[i];
    return to > from ? std::sqrt(energy / static_cast<double>(to - from)) : 0;
}

// Every clip name the game's AudioAssistant plays, as the scene sets it up.
std::vector<std::string> GameEffectClips() {
    engine::Scene scene;
    AudioAssistant& audio = scene.CreateObject("Audio").AddComponent<AudioAssistant>();
    SetUpAudio(audio);
    std::vector<std::string> clips;
    // Nothing is deduplicated, so a clip listed twice counts twice.
    for (const auto& [name, list] : AudioAssistant::data) clips.insert(clips.end(), list->begin(), list->end());
    clips.push_back(audio.menuMusic);
    clips.push_back(audio.fieldMusic);
    return clips;
}

TEST(GameSounds, EveryClipTheGamePlaysHasASound) {
    const engine::SoundBank bank = GameSoundBank(kSoundFont);
    const auto clips = GameEffectClips();
    // 14 clips from the lists and the two music tracks. Adding a clip to the game means changing
    // this number, which keeps the loop below from passing on a list that came back short.
    ASSERT_EQ(clips.size(), 16u);
    for (const std::string& clip : clips) {
        const bool effect = std::any_of(bank.effects.begin(), bank.effects.end(), [&](auto& e) { return e.name == clip; });
        const bool music = std::any_of(bank.music.begin(), bank.music.end(), [&](auto& m) { return m.name == clip; });
        EXPECT_TRUE(effect || music) << clip;
    }
}

// The bank is built once for the suite and shared by its tests, which only read it. Each test
// makes its own renderer, because a renderer keeps state from one effect to the next.
class EffectRendering : public testing::Test {
protected:
    static void SetUpTestSuite() { bank_ = new engine::SoundBank(GameSoundBank(kSoundFont)); }
    static void TearDownTestSuite() {
        delete bank_;
        bank_ = nullptr;
    }
    static engine::SoundBank* bank_;
};
engine::SoundBank* EffectRendering::bank_ = nullptr;

TEST_F(EffectRendering, EachEffectIsAudibleShortAndStartsAndEndsInSilence) {
    engine::EffectRenderer renderer(kSoundFont);
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    for (const engine::EffectSound& effect : bank_->effects) {
        SCOPED_TRACE(effect.name);
        EXPECT_GE(effect.seconds, 0.15f);
        EXPECT_LE(effect.seconds, 1.5f);
        const auto samples = renderer.Render(effect);
        // Rounded up to whole frames, with two samples in each: 0.5 s is 22050 frames and 44100
        // samples.
        const size_t frames = static_cast<size_t>(std::ceil(effect.seconds * 44100.0));
        ASSERT_EQ(samples.size(), frames * 2) << renderer.error();
        EXPECT_NEAR(Peak(samples, 0, samples.size()), effect.level * 32767, 2) << "normalised to its level";
        // Both ends ramp from and to silence: no click at either end.
        EXPECT_LT(Peak(samples, 0, 2 * 8), 1000) << "the first eight frames";
        // 44 frames of two samples are about a millisecond at 44100 Hz.
        EXPECT_LT(Peak(samples, samples.size() - 2 * 44, samples.size()), 200) << "the last millisecond";
    }
}

TEST_F(EffectRendering, AnEffectSoundsTheSameWhateverWasRenderedBefore) {
    const auto& effects = bank_->effects;
    ASSERT_GE(effects.size(), 3u);
    engine::EffectRenderer fresh(kSoundFont);
    // The reference: this effect from a renderer that has played nothing else. The comparisons
    // with it are exact, sample for sample.
    const auto alone = fresh.Render(effects[2]);
    engine::EffectRenderer used(kSoundFont);
    used.Render(effects[0]);  // a long ringing tail left in the synthesiser and its reverb
    used.Render(effects[1]);
    EXPECT_EQ(used.Render(effects[2]), alone);
    // Guards the comparison itself: equality would prove nothing if different effects came out
    // alike.
    EXPECT_NE(used.Render(effects[1]), alone);

    // The game renders them from the music synthesiser's soundfont.
    engine::MusicSynth music(kSoundFont);
    // Declared before the renderer that takes its settings and font, so it is also destroyed after
    // it.
    ASSERT_TRUE(music.ok()) << music.error();
    engine::EffectRenderer borrowed(music.settings(), music.font());
    borrowed.Render(effects[0]);
    EXPECT_EQ(borrowed.Render(effects[2]), alone);
}

TEST(EffectRenderer, AMissingSoundfontOrAnEffectWithoutSoundRendersNothingAndSaysWhy) {
    engine::EffectRenderer missing("/nonexistent/none.sf2");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("/nonexistent/none.sf2"), std::string::npos);
    // Rendering with a renderer that failed to open must return no samples rather than crash.
    EXPECT_TRUE(missing.Render({"Pop", {}, {{0, 0.1f, 0, 72, 100}}, 0.5f, 0.5f, {}}).empty());

    engine::EffectRenderer renderer(kSoundFont);
    ASSERT_TRUE(renderer.ok());
    // The note starts at 0.6 s in an effect that lasts 0.5 s.
    EXPECT_TRUE(renderer.Render({"Hush", {}, {{0.6f, 0.1f, 0, 72, 90}}, 0.5f, 0.5f, {}}).empty()) << "its note comes after its end";
    EXPECT_NE(renderer.error().find("Hush"), std::string::npos);
    // The first note is fine, but key 200 is beyond MIDI's 127. One bad note refuses the whole
    // effect, and the message counts notes from 1.
    EXPECT_TRUE(renderer.Render({"Squeak", {}, {{0, 0.1f, 0, 72, 90}, {0, 0.1f, 0, 200, 90}}, 0.5f, 0.5f, {}}).empty());
    EXPECT_NE(renderer.error().find("note 2 of Squeak"), std::string::npos) << renderer.error();
    // A billion seconds would be 44100 billion frames, so the length has to be refused before a
    // buffer of that size is asked for.
    EXPECT_TRUE(renderer.Render({"Endless", {}, {{0, 0.1f, 0, 72, 100}}, 1e9f, 0.5f, {}}).empty());
    EXPECT_NE(renderer.error().find("Endless"), std::string::npos);
    // The same renderer still works after three refusals.
    EXPECT_FALSE(renderer.Render({"Pop", {}, {{0, 0.1f, 0, 72, 100}}, 0.3f, 0.5f, {}}).empty());
}

// ---- The backend -----------------------------------------------------------------------

size_t LogLinesWith(std::string_view word) {
    size_t n = 0;
    for (const engine::LogEntry& e : engine::Log::Recent("Audio"))
        if (e.message.find(word) != std::string::npos) ++n;
    return n;
}

class SdlAudioTest : public testing::Test {
protected:
    void SetUp() override {
        // Set again before each test, because some tests in this suite switch to another driver
        // and the variable outlives them.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::Log::Clear();
    }
};

TEST_F(SdlAudioTest, LoadsOnAWorkerSkippingEffectsUntilReadyAndStartingMusicWhenReady) {
    // The count runs on across tests, so only the difference is compared later.
    const int soundFontsBefore = engine::SoundFontLoads();
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    audio.Load(GameSoundBank(kSoundFont));
    audio.PlayEffect("ChipCrush", 1);
    // The worker may already have finished. If it is still loading now, it was loading when the
    // effect was asked for, so the count can be checked without a race.
    if (!audio.isLoaded()) {
        EXPECT_EQ(audio.skippedEffects(), 1u) << "asked for while loading";
    }
    audio.SetMusicClip("MenuMusic");
    audio.PlayMusic();
    audio.WaitUntilLoaded();
    EXPECT_EQ(audio.playingMusic(), "MenuMusic") << "music asked for before it was ready starts once it is";
    EXPECT_EQ(engine::SoundFontLoads(), soundFontsBefore + 1) << "effects and music share one copy of the soundfont";
    EXPECT_TRUE(audio.HasMusic("FieldMusic"));
    ASSERT_NE(audio.EffectSamples("ChipCrush"), nullptr);
    EXPECT_EQ(audio.loadReport().effects, GameSoundEffects().size());
    EXPECT_EQ(LogLinesWith("sounds ready"), 1u);

    // 0 or 1, depending on how the race above went, so only a change is tested.
    const size_t skipped = audio.skippedEffects();
    audio.PlayEffect("ChipCrush", 1);
    EXPECT_EQ(audio.skippedEffects(), skipped);
    // With -1 this counts all mixer channels that are playing. The music is playing too but is not
    // among them.
    EXPECT_EQ(Mix_Playing(-1), 1);

    audio.SetMusicClip("FieldMusic");
    EXPECT_EQ(audio.playingMusic(), "FieldMusic") << "a new clip goes on playing";
    audio.StopMusic();
    EXPECT_EQ(audio.playingMusic(), "");
    audio.SetMusicClip("NoSuchMusic");
    audio.PlayMusic();
    // isMusicPlaying tells what the game asked for, playingMusic what is really sounding; for an
    // unknown clip the two part.
    EXPECT_TRUE(audio.isMusicPlaying()) << "the channel state is kept";
    EXPECT_EQ(audio.playingMusic(), "") << "music the bank lacks is silent";
}

TEST_F(SdlAudioTest, AMissingSoundfontIsLoggedOnceAndEverythingGoesOn) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.isOpen());
    audio.Load(GameSoundBank("/nonexistent/TimGM6mb.sf2"));
    audio.WaitUntilLoaded();
    audio.SetMusicClip("MenuMusic");
    audio.PlayMusic();
    for (int i = 0; i < 3; ++i) audio.PlayEffect("ChipCrush", 1);
    // Each play takes a channel of its own, so all three sound at once.
    EXPECT_EQ(Mix_Playing(-1), 3) << "effects fall back to tones";
    EXPECT_EQ(audio.skippedEffects(), 0u);
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_EQ(audio.playingMusic(), "");
    // Filled with ones, so the check for zeros passes only if RenderMusic really writes the
    // silence.
    std::vector<int16_t> block(2 * 1024, 1);
    audio.RenderMusic(block.data(), 1024);
    EXPECT_EQ(Peak(block, 0, block.size()), 0) << "the mixer is given silence";
    // Another Load, with the other path, must not bring the first failure into the log again.
    audio.Load(GameSoundBank(kSoundFont));
    EXPECT_EQ(LogLinesWith("/nonexistent/TimGM6mb.sf2"), 1u);
}

TEST_F(SdlAudioTest, WithoutADeviceTheStateIsKeptAndNothingLoads) {
    // Replaces the dummy driver chosen in SetUp, so opening the device fails.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    engine::SdlAudio audio;
    EXPECT_FALSE(audio.isOpen());
    audio.Load(GameSoundBank(kSoundFont));
    // There is nothing to wait for, so the backend counts as loaded instead of leaving its caller
    // waiting.
    EXPECT_TRUE(audio.isLoaded());
    audio.SetMusicClip("FieldMusic");
    audio.SetMusicVolume(0.25f);
    audio.PlayMusic();
    audio.PlayEffect("Buy", 1);
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_EQ(audio.musicClip(), "FieldMusic");
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0.25f);
    EXPECT_EQ(LogLinesWith("no sound device"), 1u);
}

TEST_F(SdlAudioTest, ClosingWhileStillLoadingStopsTheWorker) {
    auto audio = std::make_unique<engine::SdlAudio>();
    audio->Load(GameSoundBank(kSoundFont));
    audio->SetMusicClip("FieldMusic");
    audio->PlayMusic();
    audio.reset();  // must join the worker, not leave it writing into a freed object
    // Mix_QuerySpec returns how many times the device is open, so 0 means closed.
    EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the mixer is closed";
}

// The disk driver writes what the mixer plays to a file, in real time.
TEST_F(SdlAudioTest, PlayingMusicWritesSoundToTheDiskDriver) {
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "tessaroo_music.raw";
    // A file left by an earlier run would otherwise be measured as this run's output.
    std::filesystem::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    uintmax_t beforeMusic = 0;
    {
        // The backend lives only in this block, so its device is closed before the file is read
        // back.
        engine::SdlAudio audio;
        ASSERT_TRUE(audio.isOpen());
        const auto start = std::chrono::steady_clock::now();
        audio.Load(GameSoundBank(kSoundFont));
        const double loadCallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        audio.WaitUntilLoaded();
        const auto& r = audio.loadReport();
        std::cout << "building the bank and starting the load took " << loadCallMs << " ms; soundfont " << r.soundFontMs
                  << " ms, " << r.music << " music clips " << r.musicMs << " ms, " << r.effects << " effects " << r.effectsMs
                  << " ms\n";
        // What the driver wrote while the sounds were loading is left out of the measurement. The
        // file may not exist yet, which counts as 0 bytes.
        beforeMusic = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
        audio.SetMusicClip("MenuMusic");
        audio.PlayMusic();
        // One second of music: 44100 frames of four bytes, waited for generously.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Stops as soon as 176400 bytes have been added. If the time runs out first, the size
        // assertion below fails.
        while (std::chrono::steady_clock::now() < deadline &&
               std::filesystem::file_size(file) < beforeMusic + 4 * 44100)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), beforeMusic + 4 * 44100);
    std::vector<int16_t> samples((bytes.size() - beforeMusic) / 2);
    // Copied rather than cast, as a char buffer need not be aligned for int16_t at this offset.
    std::memcpy(samples.data(), bytes.data() + beforeMusic, samples.size() * 2);
    EXPECT_GT(Rms(samples, 0, samples.size()), 300) << "the music is heard";
    EXPECT_LT(Peak(samples, 0, samples.size()), 32767) << "and does not clip";
    std::filesystem::remove(file);
}

// What the mixer's thread is given over the next `frames` frames.
std::vector<int16_t> Listen(engine::SdlAudio& audio, int frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    // Asks for at most 1024 frames at a time: 44100 frames are 43 full blocks and one of 68.
    for (int at = 0; at < frames; at += 1024) audio.RenderMusic(out.data() + 2 * at, std::min(1024, frames - at));
    return out;
}

// The game's cross-fade drives the music volume frame by frame; the backend
// must neither fight it nor drop the music when the clip changes.
class AudioAssistantOverSdl : public testing_support::SceneTest {};

TEST_F(AudioAssistantOverSdl, TheCrossFadeReachesTheMixerAndTheNewTrackPlaysOnAtFullVolume) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::SdlAudio sdl;
    sdl.Load(GameSoundBank(kSoundFont));
    sdl.WaitUntilLoaded();
    AudioAssistant& audio = scene().CreateObject("Audio").AddComponent<AudioAssistant>();
    SetUpAudio(audio);
    audio.output = &sdl;

    audio.PlayMusic("Menu");
    RunFrames(2);
    EXPECT_EQ(sdl.playingMusic(), "MenuMusic");
    // Two frames into the fade, the volume must still be low; a jump straight to 1 would fail
    // here.
    EXPECT_LT(sdl.musicVolume(), 0.125f) << "fading in from silence";
    RunSeconds(1.1);
    EXPECT_FLOAT_EQ(sdl.musicVolume(), 1);

    audio.PlayMusic("Field");
    // Roughly the middle of the fade-out, so the volume is checked against a wide band and not an
    // exact value.
    RunSeconds(0.5);
    EXPECT_EQ(sdl.musicClip(), "MenuMusic") << "the old track fades out first";
    EXPECT_GT(sdl.musicVolume(), 0.125f);
    EXPECT_LT(sdl.musicVolume(), 0.875f);
    // 2.1 s after the request, time for the old track to fade out and the new one to fade in.
    RunSeconds(1.6);
    EXPECT_EQ(sdl.musicClip(), "FieldMusic");
    EXPECT_EQ(sdl.playingMusic(), "FieldMusic");
    EXPECT_FLOAT_EQ(sdl.musicVolume(), 1);
    const auto field = Listen(sdl, 44100);
    EXPECT_GT(Rms(field, 0, field.size()), 300) << "the new track is heard";

    audio.MuteButton();
    RunSeconds(1.2);
    EXPECT_EQ(sdl.playingMusic(), "") << "muted: faded out and stopped";
    const auto muted = Listen(sdl, 2048);
    // Index 2 * 1024 is frame 1024, about 23 ms in and well past the fade.
    EXPECT_EQ(Peak(muted, 2 * 1024, muted.size()), 0) << "silent once its 10 ms fade-out is over";
    // The assistant's output points at the local `sdl`, so the scene is ended while that object
    // still exists.
    EndScene();
}

// The music synthesiser on its own, offline: a track goes on past its last beat.
TEST(MusicSynth, ATrackLoopsPastItsEndAndComesInWithoutAClick) {
    const engine::SoundBank bank = GameSoundBank(kSoundFont);
    engine::MusicSynth synth(kSoundFont);
    ASSERT_TRUE(synth.ok()) << synth.error();
    for (const engine::MusicSound& clip : bank.music) ASSERT_TRUE(synth.AddClip(clip)) << synth.error();
    // The right first four bytes but a header cut short; the error must name the clip.
    EXPECT_FALSE(synth.AddClip({"Noise", {'M', 'T', 'h', 'd', 0, 0}, {}})) << "bytes that are no MIDI file";
    EXPECT_NE(synth.error().find("Noise"), std::string::npos) << synth.error();

    const MusicTrack track = MenuMusicTrack();
    const auto loopFrames = static_cast<size_t>(track.LoopBeats() * 60 / track.tempo * 44100);
    // Two seconds beyond the loop, enough to hold the window that is measured after the seam.
    const size_t frames = loopFrames + 2 * 44100;
    std::vector<int16_t> out(2 * frames);
    for (size_t at = 0; at < frames; at += 1024) {
        const int n = static_cast<int>(std::min<size_t>(1024, frames - at));
        synth.Render(out.data() + 2 * at, n, track.name, 1, 1.0f);
    }
    EXPECT_EQ(synth.sounding(), track.name);
    EXPECT_LT(Peak(out, 0, 2 * 44), 1000) << "the first millisecond fades in";
    // From 0.5 s to 1.5 s, with the factor 2 for stereo. The next line takes the same window one
    // loop later, and the two are compared within a factor of two, not sample by sample.
    const double first = Rms(out, 2 * 44100 / 2, 2 * 44100 * 3 / 2);
    const double again = Rms(out, 2 * (loopFrames + 44100 / 2), 2 * (loopFrames + 44100 * 3 / 2));
    EXPECT_GT(first, 300);
    EXPECT_GT(again, first / 2) << "the second time round sounds like the first";
    EXPECT_LT(again, first * 2);

    // Another clip at full volume, at a loud moment of the first: the old one
    // fades out, the new one comes in, with no step between two frames.
    int16_t last[2] = {0, 0};
    // Renders one frame at a time, for at most a second, until the left channel reaches 4000. An
    // abrupt cut from there would show as a large step.
    for (int i = 0; i < 44100 && std::abs(last[0]) < 4000; ++i) synth.Render(last, 1, track.name, 1, 1.0f);
    ASSERT_GE(std::abs(last[0]), 4000);
    std::vector<int16_t> change(2 * 4096);
    // The old track's last left sample goes in front, so the first difference measured spans the
    // change itself. The 4095 frames rendered behind it fill the buffer.
    change[0] = last[0];
    synth.Render(change.data() + 2, 4095, "FieldMusic", 2, 1.0f);
    EXPECT_EQ(synth.sounding(), "FieldMusic");
    int jump = 0;
    // Steps by two to stay on the left channel; the right sample of the first frame was never
    // filled in.
    for (size_t i = 2; i < change.size(); i += 2) jump = std::max(jump, std::abs(change[i] - change[i - 2]));
    EXPECT_LT(jump, 2000) << "the left channel around the change";
}

}  // namespace
