#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// General MIDI numbers the game's sounds use: programs counted from zero, and
// the keys of the percussion kit on the drum channel.
namespace GeneralMidi {
constexpr int kDrumChannel = 9;  // channel 10 counting from one
enum Program : int {
    kCelesta = 8,
    kGlockenspiel = 9,
    kMusicBox = 10,
    kVibraphone = 11,
    kMarimba = 12,
    kTubularBells = 14,
    kNylonGuitar = 24,
    kAcousticBass = 32,
    kPizzicato = 45,
    kHarp = 46,
    kTimpani = 47,
    kStrings = 48,
    kSlowStrings = 49,
    kBrass = 61,
    kFlute = 73,
    kWarmPad = 89,
    kTaiko = 116,
};
enum Drum : int {
    kKick = 36,
    kSideStick = 37,
    kClosedHat = 42,
    kPedalHat = 44,
    kTambourine = 54,
    kCabasa = 69,
    kShaker = 70,  // maracas
    kClaves = 75,
    kHighWoodBlock = 76,
    kLowWoodBlock = 77,
};
}  // namespace GeneralMidi

// Music as note data: each part is one instrument on one MIDI channel (channel
// index 9 is General MIDI percussion, where the key picks the drum). Times are
// in beats from the start of the track.
struct Note {
    double beat = 0;
    double beats = 1;  // sounding length
    int key = 60;      // MIDI key, 60 is middle C
    int velocity = 80;
};

struct Part {
    std::string name;
    int channel = 0;  // 0..15
    int program = 0;  // General MIDI program 0..127, unused on channel 9
    int volume = 100; // controller 7
    int pan = 64;     // controller 10, 64 is the middle
    int reverb = 40;  // controller 91
    std::vector<Note> notes;
};

struct MusicTrack {
    std::string name;
    double tempo = 120;  // beats a minute
    int beatsPerBar = 4;
    int bars = 0;
    std::vector<Part> parts;

    // The track loops here: every note has ended by then, so the loop has no seam.
    double LoopBeats() const { return static_cast<double>(bars) * beatsPerBar; }
};

// The two tracks the game plays, under the clip names of AudioContent.
MusicTrack MenuMusicTrack();
MusicTrack FieldMusicTrack();

// A Standard MIDI File (format 1, 480 ticks a beat): a tempo track and one track
// per part, each ending at `lengthBeats`, so a player that loops the file loops
// it on that beat. Notes past the end are cut there; bad data (a key, velocity,
// channel or program out of range, a negative time) throws
// std::invalid_argument naming the part and the note.
std::vector<uint8_t> WriteMidiFile(const std::vector<Part>& parts, double tempo, double lengthBeats,
                                   int beatsPerBar = 4);
std::vector<uint8_t> WriteMidiFile(const MusicTrack& track);

// A line of a tune in short notation, for writing parts by hand: notes such as
// "E5q", "F#4e", "Bb3h." (name, octave, then w h q e s for whole, half, quarter,
// eighth and sixteenth, a dot for half as long again), "r" for a rest, and "|"
// between bars. Every bar must fill `beatsPerBar`; a bad token throws
// std::invalid_argument naming it and its bar.
std::vector<Note> ParseTune(std::string_view tune, int beatsPerBar, double startBeat = 0, int velocity = 80,
                            double legato = 0.92);
