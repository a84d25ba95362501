#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/LevelProfile.hpp"

// Level files: hand-edited JSON, one level each, described in docs/level-format.md.
// Read, written and listed by board/LevelRead.cpp, LevelWrite.cpp and
// LevelManifest.cpp around the member table of board/LevelMembers.hpp.

// Either a whole profile or one message naming the file, the member and, for
// per-cell layers, the row and column (both from 0, top-left).
struct LevelLoadResult {
    std::optional<LevelProfile> profile;
    std::string error;
};

LevelLoadResult LoadLevelFile(const std::filesystem::path& file);
// sourceName only labels the messages.
LevelLoadResult ParseLevel(std::string_view json, std::string_view sourceName);

// Pretty JSON that parses back to an equal profile, as long as the profile holds
// nothing outside width x height (the format keeps only the board). Any negative
// chip code is written as "no chip" and comes back as -1. Throws
// std::invalid_argument for values the format has no code for (e.g. chip 7).
std::string WriteLevel(const LevelProfile& profile);

// The level set of a manifest ({"levels": ["file.json", ...]}, paths relative to
// the manifest's folder). Level numbers follow the manifest's order from 1; an
// invalid level keeps its number, so the ones after it do not shift.
struct LevelSetResult {
    std::vector<LevelProfile> levels;  // the valid levels, in map order, `level` set
    std::vector<std::string> errors;   // the manifest's own error, or one per invalid level
};

LevelSetResult LoadLevelSet(const std::filesystem::path& manifest);
