#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/LevelProfile.hpp"
#include "board/LevelReadErrors.hpp"

// The reading side of level files and manifests, shared by board/LevelRead.cpp,
// board/LevelReadChecks.cpp and board/LevelManifest.cpp. Everything here throws
// LevelError; callers use board/LevelFile.hpp.
namespace levelfile {

// JSON text, refusing duplicate members: they would silently keep only one value.
Json ParseJson(std::string_view text);

// The whole file, or nothing with `error` naming the file and the fault.
std::optional<std::string> ReadFile(const std::filesystem::path& file, std::string& error);

const std::string& ReadString(const Json& v, const std::string& where);

// The profile a level's JSON describes, checked as the board builder needs it.
LevelProfile ReadProfile(const Json& root);

struct CellRef {
    int x;
    int row;
};

struct Teleport {
    CellRef from;
    CellRef to;
};

// Contents the board builder cannot place: a wall hangs on a cell on each side,
// a block needs its cell.
void CheckPlacement(const LevelProfile& p);

// A teleport whose pieces come back to it by gravity moves them round for ever,
// and the board never comes to rest.
void CheckFlow(const LevelProfile& p, const std::vector<Teleport>& teleports);

}  // namespace levelfile
