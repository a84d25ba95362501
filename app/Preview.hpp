#pragma once
#include <filesystem>
#include <string>

// `tessaroo preview LEVEL.json OUT.png`: the level's starting board, drawn with the game's
// own pictures by the window's renderer in SDL's dummy video driver (its software renderer),
// so it needs no display. The play's colours come from a fixed seed: the same file always
// gives the same picture. Empty on success, else what went wrong.
std::string DrawLevelPreview(const std::filesystem::path& levelFile, const std::filesystem::path& outPng);

// Pixels per board cell in a preview; the picture is the board plus half a cell all round.
inline constexpr int kPreviewCellPixels = 72;
