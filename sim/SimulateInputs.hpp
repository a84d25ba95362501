#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/Simulate.hpp"

// What `tessaroo simulate` reads before it plays.

// The whole file, or false with `error` naming it.
bool ReadTextFile(const std::filesystem::path& file, std::string& text, std::string& error);

// Level files, and manifests ({"levels": [...]}) standing for the files they list, named
// as given (a manifest's entries as its folder joined with the entry). Entries must stay
// inside the manifest's folder, as the game's own level sets do. False with `error` naming
// the file and what is wrong (the level loader's message for a level that does not load).
bool LoadLevels(const std::vector<std::string>& args, std::vector<SimLevel>& levels, std::string& error);

// Seeds from a file: whole numbers 0 to 4294967295, whitespace between them, '#' starting
// a comment to the end of its line. False with `error` naming the file, the line and the word.
bool ReadSeeds(const std::filesystem::path& file, std::vector<uint32_t>& seeds, std::string& error);
