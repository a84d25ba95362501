/*
 * Names the clips the scene plays and builds the bank that holds their sounds. The two halves meet
 * only by name, so a clip renamed in one place must be renamed in the other. The bank takes
 * effects as lists of notes and noise bursts, and music as MIDI data with its channel settings.
 */
#include "content/AudioContent.hpp"

#include "content/Music.hpp"
#include "content/SoundEffects.hpp"
#include "session/AudioAssistant.hpp"

void SetUpAudio(AudioAssistant& audio) {
    audio.chipHit = {"ChipHit"};
    // One clip each: picking among variants draws from the game's one random
    // generator, so variants would change which pieces a seeded level spawns.
    audio.chipCrush = {"ChipCrush"};
    audio.swapSuccess = {"SwapSuccess"};
    audio.swapFailed = {"SwapFailed"};
    audio.bombCrush = {"BombCrush"};
    audio.crossBombCrush = {"CrossBombCrush"};
    audio.colorBombCrush = {"ColorBombCrush"};
    audio.createBomb = {"CreateBomb"};
    audio.createCrossBomb = {"CreateCrossBomb"};
    audio.createColorBomb = {"CreateColorBomb"};
    audio.timeWarrning = {"TimeWarrning"};
    audio.youWin = {"YouWin"};
    audio.youLose = {"YouLose"};
    audio.buy = {"Buy"};
    // Music is a single clip name per track, where an effect above takes a list of variants.
    audio.menuMusic = "MenuMusic";
    audio.fieldMusic = "FieldMusic";
    audio.musicVolume = 1;
}

namespace {

engine::SynthChannel ChannelOf(const Part& part) { return {part.channel, part.program, part.volume, part.pan, part.reverb}; }

}  // namespace

engine::SoundBank GameSoundBank(std::string soundFont, std::string cacheFolder) {
    engine::SoundBank bank;
    bank.soundFont = std::move(soundFont);
    bank.cacheFolder = std::move(cacheFolder);
    // Effects are written at 60 beats a minute, so their beats are the renderer's seconds.
    for (const SoundEffect& effect : GameSoundEffects()) {
        engine::EffectSound sound{effect.name, {}, {}, static_cast<float>(effect.seconds), effect.level, {}};
        // The notes of all parts go into one list, so each note carries its part's channel; that
        // is what ties it to the instrument pushed by ChannelOf.
        for (const Part& part : effect.parts) {
            sound.channels.push_back(ChannelOf(part));
            for (const Note& n : part.notes)
                sound.notes.push_back({static_cast<float>(n.beat), static_cast<float>(n.beats), part.channel, n.key, n.velocity});
        }
        for (const NoiseBurst& n : effect.noise)
            sound.noise.push_back({static_cast<float>(n.at), static_cast<float>(n.seconds), static_cast<float>(n.cutoffHz), n.level});
        bank.effects.push_back(std::move(sound));
    }
    for (const MusicTrack& track : {MenuMusicTrack(), FieldMusicTrack()}) {
        // The last value is the loop length, turned from beats into seconds: 32 beats at tempo 120
        // give 32 * 60 / 120 = 16.
        engine::MusicSound music{track.name, WriteMidiFile(track), {}, track.LoopBeats() * 60 / track.tempo};
        for (const Part& part : track.parts) music.channels.push_back(ChannelOf(part));
        bank.music.push_back(std::move(music));
    }
    return bank;
}
