/*
 * Composes two looping pieces from short text notation and turns their parts into the bytes of a
 * Standard MIDI File. A track function parses its chord line once, hands the timed chords to the
 * pattern helpers for arpeggio, bass and pad, and adds written tunes through ParseTune and drums
 * from step strings. Up to that point all times are in beats from the start of the track.
 * WriteMidiFile then converts them to ticks: PartEvents checks a part and makes its messages, and
 * TrackChunk sorts and packs them. Bad notation or values out of range throw
 * std::invalid_argument.
 */
#include "content/Music.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <tuple>

namespace {

using namespace GeneralMidi;

// The header declares this same value, so ticks and beats stay in step. A sixteenth is 120 ticks
// and a dotted sixteenth 180, so the written start times fall on whole ticks.
constexpr int kTicksPerBeat = 480;
constexpr int kDrums = kDrumChannel;

// ---- Short notation --------------------------------------------------------

std::string BarName(int bar) { return "bar " + std::to_string(bar + 1); }

// Semitones above C for the natural letters. Anything else, lower case included, gives -1, which
// the parsers turn into an error.
int PitchClass(char letter) {
    switch (letter) {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        case 'B': return 11;
        default: return -1;
    }
}

// Beats for a length code, or 0 for one it doesn't know; ParseTune treats 0 as an error, so a
// forgotten length can't pass as a silent note.
double Length(std::string_view code) {
    if (code.empty()) return 0;
    double beats = 0;
    switch (code[0]) {
        case 'w': beats = 4; break;
        case 'h': beats = 2; break;
        case 'q': beats = 1; break;
        case 'e': beats = 0.5; break;
        case 's': beats = 0.25; break;
        default: return 0;
    }
    // A dot adds half: "q." is 1.5 beats and "h." is 3. A second dot or any other trailing
    // character makes the code invalid.
    if (code.size() == 2 && code[1] == '.') return beats * 1.5;
    return code.size() == 1 ? beats : 0;
}

// Only the space character separates words, and runs of spaces yield no empty words. The results
// are views into `text`, so the caller must keep that text alive while using them.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// ---- Harmony -----------------------------------------------------------------

struct Chord {
    int root = 0;  // pitch class
    std::vector<int> intervals;
};

// Reads a letter, an optional '#' or 'b', then a kind that must match one of the listed ones
// exactly; an empty kind is a major triad.
Chord ParseChord(std::string_view name) {
    Chord chord;
    if (name.empty() || PitchClass(name[0]) < 0) throw std::invalid_argument("unknown chord \"" + std::string(name) + "\"");
    chord.root = PitchClass(name[0]);
    size_t i = 1;
    // A flat adds 11 rather than subtracting 1, so the root stays in 0..11: Bb is (11 + 11) % 12 =
    // 10, and Cb is 11.
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) chord.root = (chord.root + (name[i++] == '#' ? 1 : 11)) % 12;
    const std::string_view kind = name.substr(i);
    if (kind.empty()) chord.intervals = {0, 4, 7};
    else if (kind == "m") chord.intervals = {0, 3, 7};
    else if (kind == "7") chord.intervals = {0, 4, 7, 10};
    else if (kind == "m7") chord.intervals = {0, 3, 7, 10};
    else if (kind == "maj7") chord.intervals = {0, 4, 7, 11};
    else if (kind == "sus4") chord.intervals = {0, 5, 7};
    else throw std::invalid_argument("unknown chord \"" + std::string(name) + "\"");
    return chord;
}

// Every key of the chord within [low, high], lowest first.
std::vector<int> ChordKeys(const Chord& chord, int low, int high) {
    std::vector<int> keys;
    // The remainder test also holds for negative differences, as only zero matters. The intervals
    // of a chord differ and stay below 12, so a key is added at most once.
    for (int key = low; key <= high; ++key)
        for (int interval : chord.intervals)
            if ((key - chord.root - interval) % 12 == 0) keys.push_back(key);
    return keys;
}

int BassRoot(const Chord& chord) {
    const int key = 36 + chord.root;  // C2 up to B2, folded to stay under G2
    // Roots up to G stay (G is 43) and higher ones drop an octave: A goes from 45 to 33. Bass
    // roots thus lie in 32..43.
    return key > 43 ? key - 12 : key;
}

// "C | Am | F G": one chord a bar, or several sharing a bar equally.
struct TimedChord {
    // Counted from the start of the track, not of the bar.
    double beat;
    double beats;
    Chord chord;
};

std::vector<TimedChord> ParseChords(std::string_view text, int beatsPerBar) {
    std::vector<TimedChord> chords;
    int bar = 0;
    size_t start = 0;
    // The `<=` lets an empty last piece through, so empty text or a trailing '|' is reported as a
    // bar without a chord. After the last piece `start` is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string_view::npos) end = text.size();
        const auto names = Words(text.substr(start, end - start));
        if (names.empty()) throw std::invalid_argument(BarName(bar) + " of the chords has no chord");
        // With four beats a bar, "F G" as the third bar gives F at beat 8 and G at beat 10, two
        // beats each.
        const double each = static_cast<double>(beatsPerBar) / static_cast<double>(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            chords.push_back({bar * beatsPerBar + each * static_cast<double>(i), each, ParseChord(names[i])});
        ++bar;
        start = end + 1;
    }
    return chords;
}

// ---- Patterns ------------------------------------------------------------------

// One character a step, `stepsPerBeat` steps a beat, repeated for `bars` bars
// from `fromBar`: 'X' accented, 'x' normal, 'o' soft, '.' nothing.
void AddDrum(Part& drums, int key, std::string_view pattern, int fromBar, int bars, int beatsPerBar,
             int stepsPerBeat = 4) {
    const double step = 1.0 / stepsPerBeat;
    const int barSteps = beatsPerBar * stepsPerBeat;
    for (int bar = fromBar; bar < fromBar + bars; ++bar)
        for (int i = 0; i < barSteps; ++i) {
            // The pattern starts afresh in every bar: a shorter one repeats to fill the bar, a
            // longer one is cut. It must not be empty, since its size is the divisor.
            const char c = pattern[static_cast<size_t>(i) % pattern.size()];
            const int velocity = c == 'X' ? 100 : c == 'x' ? 76 : c == 'o' ? 48 : 0;
            if (velocity) drums.notes.push_back({bar * beatsPerBar + i * step, step * 0.9, key, velocity});
        }
}

void AddTune(Part& part, std::string_view tune, int beatsPerBar, double startBeat, int velocity) {
    auto notes = ParseTune(tune, beatsPerBar, startBeat, velocity);
    part.notes.insert(part.notes.end(), notes.begin(), notes.end());
}

// Shifts the notes from index `from` to the end, so a caller can move just what it has appended.
void Transpose(std::vector<Note>& notes, size_t from, int semitones) {
    for (size_t i = from; i < notes.size(); ++i) notes[i].key += semitones;
}

// Broken chords in eighths over the chord's keys in [low, high], each ringing
// `ring` beats but never past its chord.
void AddArpeggio(Part& part, const std::vector<TimedChord>& chords, int low, int high, const std::vector<int>& order,
                 int velocity, double ring = 0.9) {
    for (const TimedChord& c : chords) {
        // The range must hold at least one key of the chord, or there is nothing to index below;
        // any span of twelve keys is enough.
        const std::vector<int> keys = ChordKeys(c.chord, low, high);
        const int steps = static_cast<int>(std::lround(c.beats * 2));
        for (int i = 0; i < steps; ++i) {
            const int index = order[static_cast<size_t>(i) % order.size()];
            // `order` indexes the chord's keys from the lowest, and an index past the top plays
            // the top key. For C in 55..76 the keys are 55, 60, 64, 67, 72, 76, so the order 0, 1,
            // 2, 3 plays 55, 60, 64, 67.
            const int key = keys[std::min(static_cast<size_t>(index), keys.size() - 1)];
            const int accent = (i % 4 == 0) ? 10 : 0;
            const double start = c.beat + i * 0.5;
            // In a four-beat chord the last eighth starts at 3.5, so a ring of 0.9 is cut to 0.5
            // and doesn't blur into the next harmony.
            part.notes.push_back({start, std::min(ring, c.beat + c.beats - start), key, velocity + accent});
        }
    }
}

void AddPad(Part& part, const std::vector<TimedChord>& chords, int low, int high, int velocity) {
    for (const TimedChord& c : chords)
        for (int key : ChordKeys(c.chord, low, high)) part.notes.push_back({c.beat, c.beats * 0.97, key, velocity});
}

// `shape` holds (beat in the chord, beats, degree): 0 root, 1 fifth, 2 octave.
void AddBass(Part& part, const std::vector<TimedChord>& chords, const std::vector<std::tuple<double, double, int>>& shape,
             int velocity) {
    for (const TimedChord& c : chords) {
        const int root = BassRoot(c.chord);
        for (const auto& [at, beats, degree] : shape) {
            // A chord shorter than the shape plays only the entries that start within it, and the
            // last of those is cut at the chord's end.
            if (at >= c.beats) continue;
            const int key = root + (degree == 1 ? 7 : degree == 2 ? 12 : 0);
            part.notes.push_back({c.beat + at, std::min(beats, c.beats - at), key, velocity + (at == 0 ? 8 : 0)});
        }
    }
}

// ---- Standard MIDI File --------------------------------------------------------

void PutVarLength(std::vector<uint8_t>& out, uint32_t value) {
    // Five groups of seven bits are enough for any 32-bit value.
    uint8_t bytes[5];
    int n = 0;
    // Groups are gathered lowest first and written out in reverse. All but the last byte sent
    // carry the top bit: 480 becomes 0x83 0x60.
    bytes[n++] = static_cast<uint8_t>(value & 0x7F);
    while ((value >>= 7) != 0) bytes[n++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (n > 0) out.push_back(bytes[--n]);
}

// Writes the lowest `bytes` bytes of the value, highest first: 480 in two bytes is 0x01 0xE0.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One complete message, status byte first, at an absolute tick; TrackChunk works out the delta
// times and may leave the status byte out.
struct Event {
    uint32_t tick;
    int order;  // at one tick: controllers first, then note-offs, then note-ons
    std::vector<uint8_t> bytes;
};

// Delta times, running status for channel messages, and the end of track at `endTick`.
std::vector<uint8_t> TrackChunk(std::vector<Event> events, uint32_t endTick) {
    // Sorting must come before the delta times, which are unsigned differences from the previous
    // event. Being stable, it keeps events of equal tick and order as they were added.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return std::tie(a.tick, a.order) < std::tie(b.tick, b.order); });
    std::vector<uint8_t> data;
    uint32_t now = 0;
    uint8_t status = 0;
    for (const Event& e : events) {
        PutVarLength(data, e.tick - now);
        now = e.tick;
        const bool channelMessage = e.bytes[0] < 0xF0;
        if (!channelMessage || e.bytes[0] != status) data.push_back(e.bytes[0]);
        status = channelMessage ? e.bytes[0] : 0;  // meta events cancel running status
        data.insert(data.end(), e.bytes.begin() + 1, e.bytes.end());
    }
    // No event may lie after `endTick`, or this unsigned difference would wrap. PartEvents keeps
    // to that by clipping its notes.
    PutVarLength(data, endTick - now);
    data.insert(data.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    // The chunk's length comes before its data and counts the end-of-track event too, so the data
    // is built first.
    PutBigEndian(chunk, static_cast<uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

// Callers round absolute positions, not durations, so rounding errors don't add up along a track.
// Beat 1.5 is tick 720.
uint32_t Tick(double beat) { return static_cast<uint32_t>(std::lround(beat * kTicksPerBeat)); }

// A `note` of -1 cast to size_t means the fault concerns the whole part; otherwise the message
// counts notes from 1.
void Check(bool ok, const Part& part, size_t note, const char* what) {
    if (ok) return;
    std::string where = "part \"" + part.name + "\"";
    if (note != static_cast<size_t>(-1)) where += ", note " + std::to_string(note + 1);
    throw std::invalid_argument(where + ": " + what);
}

std::vector<Event> PartEvents(const Part& part, uint32_t endTick) {
    constexpr size_t kPart = static_cast<size_t>(-1);
    Check(part.channel >= 0 && part.channel < 16, part, kPart, "channel out of 0..15");
    Check(part.program >= 0 && part.program < 128, part, kPart, "program out of 0..127");
    for (int value : {part.volume, part.pan, part.reverb}) Check(value >= 0 && value < 128, part, kPart, "controller out of 0..127");
    const auto ch = static_cast<uint8_t>(part.channel);
    std::vector<Event> events;
    std::vector<uint8_t> name = {0xFF, 0x03};
    PutVarLength(name, static_cast<uint32_t>(part.name.size()));
    name.insert(name.end(), part.name.begin(), part.name.end());
    events.push_back({0, 0, std::move(name)});
    // The drum channel gets no program change, as General MIDI picks the drum sound by key; the
    // part's program must still be in range.
    if (part.channel != kDrums) events.push_back({0, 1, {static_cast<uint8_t>(0xC0 | ch), static_cast<uint8_t>(part.program)}});
    events.push_back({0, 2, {static_cast<uint8_t>(0xB0 | ch), 7, static_cast<uint8_t>(part.volume)}});
    events.push_back({0, 2, {static_cast<uint8_t>(0xB0 | ch), 10, static_cast<uint8_t>(part.pan)}});
    events.push_back({0, 2, {static_cast<uint8_t>(0xB0 | ch), 91, static_cast<uint8_t>(part.reverb)}});

    struct Span {
        uint32_t on, off;
        int key, velocity;
    };
    std::vector<Span> spans;
    for (size_t i = 0; i < part.notes.size(); ++i) {
        const Note& n = part.notes[i];
        Check(n.key >= 0 && n.key < 128, part, i, "key out of 0..127");
        Check(n.velocity > 0 && n.velocity < 128, part, i, "velocity out of 1..127");
        Check(n.beat >= 0 && n.beats >= 0 && std::isfinite(n.beat) && std::isfinite(n.beats), part, i,
              "negative or endless time");
        const uint32_t on = Tick(n.beat);
        const uint32_t off = std::min(Tick(n.beat + n.beats), endTick);
        // Notes that start at or after the end, or round to no length, are dropped without an
        // error; longer ones stop at `endTick`.
        if (on < off) spans.push_back({on, off, n.key, n.velocity});
    }
    // A key struck again while it still sounds ends there, or the earlier
    // note-off would silence the new note.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const Span& a, const Span& b) { return std::tie(a.key, a.on) < std::tie(b.key, b.on); });
    // Spans 0..960 and 480..720 on one key become 0..480 and 480..720. At tick 480 the note-off
    // sorts before the note-on, so the new note sounds.
    for (size_t i = 0; i + 1 < spans.size(); ++i)
        if (spans[i].key == spans[i + 1].key) spans[i].off = std::min(spans[i].off, spans[i + 1].on);
    for (const Span& s : spans) {
        // Two notes on one key at the same tick leave the first with no length, so only the later
        // one is written.
        if (s.on >= s.off) continue;
        const auto key = static_cast<uint8_t>(s.key);
        events.push_back({s.on, 4, {static_cast<uint8_t>(0x90 | ch), key, static_cast<uint8_t>(s.velocity)}});
        events.push_back({s.off, 3, {static_cast<uint8_t>(0x80 | ch), key, 64}});
    }
    return events;
}

}  // namespace

// Notes are a letter, an optional '#' or 'b', one octave digit and a length; rests are 'r' and a
// length. `legato` scales how long a note sounds, while the position still moves on by the full
// written length.
std::vector<Note> ParseTune(std::string_view tune, int beatsPerBar, double startBeat, int velocity, double legato) {
    std::vector<Note> notes;
    int bar = 0;
    double inBar = 0;
    auto endBar = [&] {
        if (std::abs(inBar - beatsPerBar) > 1e-9)
            throw std::invalid_argument(BarName(bar) + " of the tune has " + std::to_string(inBar) + " beats, not " +
                                        std::to_string(beatsPerBar));
        ++bar;
        inBar = 0;
    };
    // "|" needs no spaces around it, so lines of a tune can be joined as they stand.
    std::string spaced;
    for (char c : tune) {
        if (c == '|') spaced += " | ";
        else spaced += c;
    }
    // The words are views into `spaced`, which therefore has to outlive this loop.
    for (std::string_view word : Words(spaced)) {
        if (word == "|") {
            endBar();
            continue;
        }
        size_t i = 0;
        // Marks a rest. Even the lowest note that can be written, Cb0, is key 11, so no note is
        // mistaken for one.
        int key = -1;
        if (word[0] != 'r') {
            const int pc = PitchClass(word[0]);
            i = 1;
            int shift = 0;
            if (i < word.size() && (word[i] == '#' || word[i] == 'b')) shift = word[i++] == '#' ? 1 : -1;
            const bool octave = i < word.size() && word[i] >= '0' && word[i] <= '9';
            if (pc < 0 || !octave)
                throw std::invalid_argument("\"" + std::string(word) + "\" in " + BarName(bar) + " is not a note");
            // C4 is key 60 and A4 is 12 * 5 + 9 = 69. An accidental may cross the octave: Cb4 is
            // 59.
            key = 12 * (word[i++] - '0' + 1) + pc + shift;
        } else {
            i = 1;
        }
        const double beats = Length(word.substr(i));
        if (beats <= 0)
            throw std::invalid_argument("\"" + std::string(word) + "\" in " + BarName(bar) + " has no length (w h q e s)");
        if (key >= 0) notes.push_back({startBeat + bar * beatsPerBar + inBar, beats * legato, key, velocity});
        inBar += beats;
    }
    // The final '|' is optional: an unfinished last bar is checked here, and an already closed one
    // is not counted twice. An empty tune fails the check as a bar of 0 beats.
    if (inBar > 0 || bar == 0) endBar();
    return notes;
}

std::vector<uint8_t> WriteMidiFile(const std::vector<Part>& parts, double tempo, double lengthBeats, int beatsPerBar) {
    // Written as `!(x > 0)` so that NaN is refused as well. The bar is limited to 255 because it
    // is stored in one byte.
    if (!(tempo > 0) || !(lengthBeats > 0) || !std::isfinite(lengthBeats) || beatsPerBar < 1 || beatsPerBar > 255)
        throw std::invalid_argument("a MIDI file needs a positive tempo, length and bar");
    const uint32_t endTick = Tick(lengthBeats);
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    // Format 1 with one track more than there are parts: the first holds only tempo and time
    // signature.
    PutBigEndian(file, static_cast<uint32_t>(parts.size() + 1), 2);
    PutBigEndian(file, kTicksPerBeat, 2);

    // The file stores microseconds per beat, not beats per minute: 96 becomes 625000.
    const auto microseconds = static_cast<uint32_t>(std::lround(60'000'000.0 / tempo));
    std::vector<Event> conductor;
    conductor.push_back({0, 0, {0xFF, 0x51, 0x03}});
    PutBigEndian(conductor.back().bytes, microseconds, 3);
    // The 2 is a power of two, making the beat a quarter note; then come 24 MIDI clocks per
    // metronome click and 8 thirty-seconds per quarter.
    conductor.push_back({0, 0, {0xFF, 0x58, 0x04, static_cast<uint8_t>(beatsPerBar), 2, 24, 8}});
    const auto tempoTrack = TrackChunk(std::move(conductor), endTick);
    file.insert(file.end(), tempoTrack.begin(), tempoTrack.end());
    for (const Part& part : parts) {
        // Every track ends at the same tick, so the parts stay together when the piece loops.
        const auto chunk = TrackChunk(PartEvents(part, endTick), endTick);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

std::vector<uint8_t> WriteMidiFile(const MusicTrack& track) {
    return WriteMidiFile(track.parts, track.tempo, track.LoopBeats(), track.beatsPerBar);
}

// ---- The tracks ----------------------------------------------------------------

// C major at 96 beats a minute, 16 bars (40 s): a flute tune over nylon guitar,
// pizzicato bass notes and a soft string bed, with a shaker that keeps it moving.
MusicTrack MenuMusicTrack() {
    MusicTrack t{"MenuMusic", 96, 4, 16, {}};
    const int bar = t.beatsPerBar;
    // One chord a bar, sixteen in all to match the bar count above; nothing here compares the two.
    // `bar` is the beats in a bar, so `8 * bar` below means beat 32.
    const auto chords = ParseChords("C | Am | F | G | C | Em | F | G | Am | F | C | G | F | G | C | G", bar);

    // Each part has a channel of its own, because program, volume, pan and reverb apply to a whole
    // channel.
    Part melody{"Melody", 0, kFlute, 120, 60, 50, {}};
    AddTune(melody,
            "E5q G5e A5e G5q E5q | C5q. D5e E5h | F5q A5e G5e F5q C5q | D5q. E5e D5h |"
            "E5q G5e A5e G5q C6q | B5q. A5e G5h | A5q G5e F5e E5q C5q | D5h. rq |"
            "C6q. B5e A5q E5q | F5q A5q C6q A5q | G5q. E5e C5q E5q | D5q G5e A5e B5h |"
            "A5q. G5e F5q A5q | G5q. F5e E5q D5q | E5q. D5e C5h | rq G4e A4e B4q D5q",
            bar, 0, 84);
    // The second half again an octave up on celesta, quietly, to lift it.
    Part sparkle{"Sparkle", 1, kCelesta, 76, 84, 60, {}};
    // Takes beats 32 up to 60, so the last bar, which leads back to the start, stays with the
    // flute alone. The melody must be filled in before this.
    for (const Note& n : melody.notes)
        if (n.beat >= 8 * bar && n.beat < 15 * bar) sparkle.notes.push_back({n.beat, n.beats, n.key + 12, 70});

    Part guitar{"Guitar", 2, kNylonGuitar, 96, 44, 45, {}};
    AddArpeggio(guitar, chords, 55, 76, {0, 1, 2, 3, 2, 1, 2, 3}, 56);
    Part bass{"Bass", 3, kAcousticBass, 122, 64, 20, {}};
    AddBass(bass, chords, {{0, 1.4, 0}, {1.5, 0.45, 0}, {2, 1.4, 1}, {3.5, 0.45, 2}}, 80);
    Part pad{"Strings", 4, kSlowStrings, 62, 64, 70, {}};
    // The range is exactly twelve keys, so each chord tone sounds once and the chords stay close
    // together: C is 60, 64, 67 and F is 60, 65, 69.
    AddPad(pad, chords, 60, 71, 52);

    Part drums{"Drums", kDrums, 0, 90, 64, 30, {}};
    AddDrum(drums, kKick, "x.......x.o.....", 0, 16, bar);
    AddDrum(drums, kSideStick, "....x.......x...", 2, 14, bar);
    AddDrum(drums, kShaker, "o.x.o.x.o.x.o.x.", 0, 16, bar);
    // Bars count from 0: this enters in the fifth bar, on the fourth beat, and leaves out the last
    // bar.
    AddDrum(drums, kTambourine, "............o...", 4, 11, bar);
    t.parts = {melody, sparkle, guitar, bass, pad, drums};
    return t;
}

// G major at 104 beats a minute, 24 bars (55 s): a marimba figure and a pulsing
// bass carry it; the tune passes from vibraphone to flute and then rests while
// the celesta answers, so minutes of play neverhear the same eight bars twice running.
MusicTrack FieldMusicTrack() {
    MusicTrack t{"FieldMusic", 104, 4, 24, {}};
    const int bar = t.beatsPerBar;
    const std::string verse = "G | Em | C | D | G | Bm | C | D";
    // The verse's eight bars, eight of contrast, then the verse again: 24 chords for 24 bars. The
    // sections below start at beats 0, 32 and 64.
    const auto chords = ParseChords(verse + " | Em | C | G | D | Em | C | Am | D | " + verse, bar);

    Part vibes{"Vibraphone", 0, kVibraphone, 110, 52, 55, {}};
    AddTune(vibes,
            "B4q D5q G5q. F#5e | E5h rq B4q | C5e E5e G5q E5q. C5e | D5h. rq |"
            "B4q D5q G5q A5q | B5q. A5e F#5h | E5q G5e E5e C5q E5q | D5h rh",
            bar, 0, 80);
    Part flute{"Flute", 1, kFlute, 104, 76, 55, {}};
    AddTune(flute,
            "G5q. F#5e E5q B4q | C5q E5q G5h | D5q. B4e G4q B4q | A4h. rq |"
            "E5q G5e B5e A5q G5q | G5q. E5e C5h | C5q E5q A5q G5q | F#5h D5h",
            bar, 8 * bar, 76);
    Part celesta{"Celesta", 5, kCelesta, 86, 84, 70, {}};
    AddTune(celesta, "D6h B5h | G5w | E6h C6h | A5w | D6h B5h | F#5w | E6h G5h | A5h. rq", bar, 16 * bar, 70);

    Part marimba{"Marimba", 2, kMarimba, 100, 40, 35, {}};
    // The order reaches index 4, so a chord needs five keys in the range to keep the figure's
    // shape; G has seven and plays 55, 62, 59, 67, 62, 71, 59, 67.
    AddArpeggio(marimba, chords, 55, 79, {0, 2, 1, 3, 2, 4, 1, 3}, 60, 0.8);
    Part bass{"Bass", 3, kAcousticBass, 124, 64, 15, {}};
    AddBass(bass, chords, {{0, 0.9, 0}, {1.5, 0.45, 0}, {2, 0.9, 1}, {3, 0.45, 0}, {3.5, 0.45, 2}}, 78);
    Part pad{"Pad", 4, kWarmPad, 52, 64, 80, {}};
    AddPad(pad, chords, 62, 74, 46);
    Part pizzicato{"Pizzicato", 6, kPizzicato, 78, 90, 40, {}};
    for (const TimedChord& c : chords) {
        if (c.beat < 8 * bar || c.beat >= 16 * bar) continue;  // only under the flute
        // Short chords on the second and fourth beats; these offsets rely on each chord lasting a
        // whole bar.
        for (double at : {1.0, 3.0})
            for (int key : ChordKeys(c.chord, 67, 79)) pizzicato.notes.push_back({c.beat + at, 0.4, key, 58});
    }

    Part drums{"Drums", kDrums, 0, 86, 64, 25, {}};
    AddDrum(drums, kKick, "x.....x.x.......", 0, 24, bar);
    AddDrum(drums, kSideStick, "....x.......x..o", 0, 24, bar);
    AddDrum(drums, kClosedHat, "o.x.o.x.o.x.o.x.", 0, 16, bar);
    AddDrum(drums, kPedalHat, "..o...o...o...o.", 16, 8, bar);
    AddDrum(drums, kShaker, "oxoooxoooxoooxoo", 8, 16, bar);
    AddDrum(drums, kCabasa, "........o.......", 0, 24, bar);
    // Under the celesta the vibraphone comes back with a few held notes, an octave down.
    const size_t from = vibes.notes.size();
    // The rest bars hold the place, so the notes fall in bars 21 and 23, over G and C.
    AddTune(vibes, "rw | rw | rw | rw | B4h D5h | rw | C5h E5h | rw", bar, 16 * bar, 60);
    // `from` was taken before the tune was added, so only the new notes drop: B4 goes from 71 to
    // 59, and the opening tune keeps its pitch.
    Transpose(vibes.notes, from, -12);
    t.parts = {vibes, flute, celesta, marimba, bass, pad, pizzicato, drums};
    return t;
}
