#include "content/AudioContent.hpp"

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
    audio.menuMusic = "MenuMusic";
    audio.fieldMusic = "FieldMusic";
    audio.musicVolume = 1;
}
