#pragma once

// How many piece colours the game has; colour ids run from 0 to kColourCount - 1.
// A level may use fewer (LevelProfile::chipCount), never more.
inline constexpr int kColourCount = 6;

// Whether a piece's id is a colour (stones, sugar and the like have negative ids).
constexpr bool IsColour(int id) { return id >= 0 && id < kColourCount; }
