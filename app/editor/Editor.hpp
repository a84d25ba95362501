#pragma once
#include <filesystem>

// `tessaroo edit FILE.json`: the level editor (docs/editor.md). A file that does not
// exist yet starts as a fresh 9 x 9 level; saving a new file inside `levelsDir` adds it
// to that folder's manifest. Returns the process exit code.
int EditCommand(const std::filesystem::path& levelFile, const std::filesystem::path& levelsDir);
