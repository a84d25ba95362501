/*
 * Composes the game's sound effects in code as short scores, with filtered noise under the heavier
 * ones, and hands them out as one shared list. The first request for the list runs four group
 * builders in turn, each appending its effects to the same vector, and later requests get that
 * finished vector. Voice and Run are the shorthand for the scores: one wraps notes as an
 * instrument's part, the other spaces keys evenly in time. In every effect the voices sit on
 * different channels, and the last note and burst end before the effect's stated length.
 */
#include "content/SoundEffects.hpp"

namespace {

using namespace GeneralMidi;

// On General MIDI's percussion channel the key picks a drum, not a pitch, so drum voices pass
// kKick or a wood block as the key and 0 as the program.
constexpr int kDrums = kDrumChannel;

// In MIDI, program, pan and reverb belong to the channel, so two voices of one effect need
// different channels or they would share an instrument. Pan 64 is the centre, lower is left and
// higher is right.
Part Voice(std::string name, int channel, int program, std::vector<Note> notes, int reverb = 40, int pan = 64) {
    return Part{std::move(name), channel, program, 110, pan, reverb, std::move(notes)};
}

// Notes `step` seconds apart, each ringing `beats`.
std::vector<Note> Run(std::initializer_list<int> keys, double from, double step, double beats, int velocity) {
    // Run({72, 76, 79}, 0, 0.06, 0.25, 100) gives starts of 0, 0.06 and 0.12. The last note rings
    // until 0.37, which must fit the effect's length; an empty key list gives no notes.
    std::vector<Note> notes;
    double at = from;
    for (int key : keys) {
        notes.push_back({at, beats, key, velocity});
        at += step;
    }
    return notes;
}

// The braces fill SoundEffect by position: name, seconds, level, parts, noise. A note is start,
// length, key, velocity; an empty last list means no noise.
void AddPieceEffects(std::vector<SoundEffect>& e) {
    // Pieces land often and many at once: a soft, low wooden knock.
    e.push_back({"ChipHit", 0.22, 0.3f, {Voice("Marimba", 0, kMarimba, {{0, 0.18, 64, 70}}, 20)}, {}});
    // A C major chord, its top note doubled by the glockenspiel 0.02 s later and a little to the
    // right.
    e.push_back({"ChipCrush",
                 0.6,
                 0.6f,
                 {Voice("Celesta", 0, kCelesta, {{0, 0.5, 84, 96}, {0, 0.5, 88, 90}, {0, 0.5, 91, 90}}, 60),
                  Voice("Glockenspiel", 1, kGlockenspiel, {{0.02, 0.45, 91, 80}}, 60, 80)},
                 {}});
    // Up a fourth, 79 to 84, where SwapFailed falls from 60 to 57, so the two outcomes differ by
    // direction as well as by tone.
    e.push_back({"SwapSuccess",
                 0.4,
                 0.5f,
                 {Voice("Marimba", 0, kMarimba, {{0, 0.15, 79, 90}, {0.08, 0.28, 84, 100}}, 40)},
                 {}});
    e.push_back({"SwapFailed",
                 0.35,
                 0.55f,
                 {Voice("Marimba", 0, kMarimba, {{0, 0.1, 60, 90}, {0.09, 0.2, 57, 84}}, 20),
                  Voice("Knock", kDrums, 0, {{0, 0.2, kKick, 80}, {0, 0.15, kLowWoodBlock, 60}}, 10)},
                 {{0, 0.15, 200, 0.3f}}});
}

void AddBombEffects(std::vector<SoundEffect>& e) {
    // Bombs: a warm low thump, a short crack of air and a rumble that dies away.
    e.push_back({"BombCrush",
                 1.2,
                 0.9f,
                 {Voice("Taiko", 0, kTaiko, {{0, 1.0, 48, 127}}, 50), Voice("Timpani", 1, kTimpani, {{0, 1.0, 41, 120}}, 50),
                  Voice("Kick", kDrums, 0, {{0, 0.3, kKick, 127}}, 20)},
                 {{0, 0.9, 220, 1.0f}, {0, 0.12, 2500, 0.4f}}});
    // The two runs climb together an octave apart, at 0.02, 0.06 and 0.10, panned to opposite
    // sides (40 and 88) over the central thump.
    e.push_back({"CrossBombCrush",
                 1.2,
                 0.9f,
                 {Voice("Taiko", 0, kTaiko, {{0, 1.0, 50, 127}}, 50), Voice("Timpani", 1, kTimpani, {{0, 1.0, 43, 116}}, 50),
                  Voice("Glockenspiel", 2, kGlockenspiel, Run({84, 91, 96}, 0.02, 0.04, 0.6, 84), 70, 40),
                  Voice("Pizzicato", 3, kPizzicato, Run({72, 79, 84}, 0.02, 0.04, 0.3, 90), 50, 88)},
                 {{0, 0.8, 300, 0.9f}, {0, 0.35, 1800, 0.35f}}});
    // The longest of the bombs: the bells ring until 1.23 s, while the celesta runs downwards from
    // 0.05 to 0.25.
    e.push_back({"ColorBombCrush",
                 1.5,
                 0.95f,
                 {Voice("Timpani", 0, kTimpani, {{0, 1.2, 36, 127}}, 60), Voice("Taiko", 1, kTaiko, {{0, 1.0, 45, 120}}, 60),
                  Voice("Bells", 2, kTubularBells, {{0.03, 1.2, 72, 90}, {0.03, 1.2, 79, 84}}, 80),
                  Voice("Celesta", 3, kCelesta, Run({96, 95, 91, 88, 84, 79}, 0.05, 0.04, 0.7, 90), 80, 84),
                  Voice("Kick", kDrums, 0, {{0, 0.3, kKick, 127}}, 20)},
                 {{0, 1.2, 260, 1.0f}, {0, 0.2, 3000, 0.4f}}});
}

void AddCreationEffects(std::vector<SoundEffect>& e) {
    // The glockenspiel enters at 0.12, exactly with the run's third note, so changing the run's
    // step means moving it too.
    e.push_back({"CreateBomb",
                 0.5,
                 0.6f,
                 {Voice("Pizzicato", 0, kPizzicato, Run({72, 76, 79}, 0, 0.06, 0.25, 100), 50),
                  Voice("Glockenspiel", 1, kGlockenspiel, {{0.12, 0.3, 84, 70}}, 60)},
                 {}});
    e.push_back({"CreateCrossBomb",
                 0.6,
                 0.6f,
                 {Voice("Celesta", 0, kCelesta, Run({79, 84, 88, 91}, 0, 0.05, 0.35, 96), 60),
                  Voice("Pizzicato", 1, kPizzicato, {{0, 0.25, 67, 90}}, 40)},
                 {}});
    // A rising sparkle: celesta up two octaves over a harp sweep, glockenspiel on the top notes.
    e.push_back({"CreateColorBomb",
                 1.0,
                 0.65f,
                 {Voice("Celesta", 0, kCelesta, Run({84, 88, 91, 96, 100, 103}, 0, 0.05, 0.6, 96), 90),
                  Voice("Harp", 1, kHarp, Run({72, 76, 79, 84}, 0, 0.03, 0.6, 80), 80, 44),
                  Voice("Glockenspiel", 2, kGlockenspiel, Run({100, 103}, 0.2, 0.05, 0.6, 80), 90, 84),
                  Voice("Music box", 3, kMusicBox, {{0.25, 0.6, 108, 60}}, 90)},
                 {}});
}

void AddRoundEffects(std::vector<SoundEffect>& e) {
    // Once a second in the last ten: a clock's tick, short enough not to blur.
    e.push_back({"TimeWarrning",
                 0.2,
                 0.5f,
                 {Voice("Tick", kDrums, 0, {{0, 0.1, kHighWoodBlock, 100}, {0, 0.1, kClaves, 56}}, 15)},
                 {}});
    // Three short brass notes lead to a held one at 0.36, where strings, timpani and the
    // glockenspiel run also enter; retiming the lead-in means shifting all of them.
    e.push_back({"YouWin",
                 1.5,
                 0.8f,
                 {Voice("Brass", 0, kBrass, {{0, 0.11, 72, 96}, {0.12, 0.11, 76, 100}, {0.24, 0.11, 79, 104}, {0.36, 0.9, 84, 110}}, 60),
                  Voice("Strings", 1, kStrings, {{0.36, 0.9, 60, 80}, {0.36, 0.9, 64, 76}, {0.36, 0.9, 67, 76}}, 70),
                  Voice("Glockenspiel", 2, kGlockenspiel, Run({84, 88, 91, 96}, 0.36, 0.06, 0.8, 84), 80, 84),
                  Voice("Timpani", 3, kTimpani, {{0.36, 0.8, 48, 100}}, 60)},
                 {}});
    // Falling by half steps and settling on a soft minor chord: sorry, not harsh.
    e.push_back({"YouLose",
                 1.5,
                 0.7f,
                 {Voice("Vibraphone", 0, kVibraphone, Run({67, 66, 65, 64}, 0, 0.3, 0.28, 90), 60),
                  Voice("Strings", 1, kStrings, {{0.9, 0.55, 57, 70}, {0.9, 0.55, 60, 66}}, 70),
                  Voice("Pizzicato", 2, kPizzicato, {{0.9, 0.4, 45, 90}}, 40)},
                 {}});
    // A coin: a short B then a ringing E above it.
    e.push_back({"Buy",
                 0.6,
                 0.65f,
                 {Voice("Glockenspiel", 0, kGlockenspiel, {{0, 0.08, 83, 110}, {0.07, 0.45, 88, 110}}, 50),
                  Voice("Music box", 1, kMusicBox, {{0.07, 0.45, 88, 80}}, 60)},
                 {}});
}

std::vector<SoundEffect> BuildEffects() {
    std::vector<SoundEffect> e;
    AddPieceEffects(e);
    AddBombEffects(e);
    AddCreationEffects(e);
    AddRoundEffects(e);
    return e;
}

}  // namespace

const std::vector<SoundEffect>& GameSoundEffects() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // C++ runs this initialisation once even if threads call together.
    static const std::vector<SoundEffect> effects = BuildEffects();
    return effects;
}
