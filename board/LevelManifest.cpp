/*
 * Loads a numbered set of levels from a manifest, gathering faults as text for the caller.
 * LoadLevelSet reads the manifest, ReadManifest turns its JSON into file paths, and each path then
 * goes through LoadLevelFile. A fault in the manifest ends the load with that one error, while a
 * fault in a level is recorded and the remaining levels are still read.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "board/LevelFile.hpp"
#include "board/LevelRead.hpp"

namespace fs = std::filesystem;

using namespace levelfile;

namespace {

// The level files a manifest lists, in its order, each inside the manifest's folder.
std::vector<fs::path> ReadManifest(const std::string& text, const fs::path& manifest) {
    const Json root = ParseJson(text);
    if (!root.is_object()) Fail("", "a manifest must be a JSON object, got " + Describe(root));
    for (const auto& item : root.items())
        if (item.key() != "levels") Fail("", UnknownMember(item.key(), {"levels"}));
    if (!root.contains("levels")) Fail("", "has no \"levels\" list");
    const Json& list = root["levels"];
    if (!list.is_array()) Fail("levels", "must be an array of level file names, got " + Describe(list));
    if (list.empty()) Fail("levels", "lists no level");
    std::vector<fs::path> files;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = "levels[" + std::to_string(i) + "]";
        const fs::path entry(ReadString(list[i], where));
        // Level files stay inside the manifest's folder.
        const bool escapes = std::any_of(entry.begin(), entry.end(), [](const fs::path& c) { return c == ".."; });
        // The test compares whole path components, so "a..b.json" passes and "sub/../one.json" is
        // refused. Root paths must go as well: joining an absolute entry to the manifest's folder
        // would discard the folder.
        if (entry.empty() || entry.has_root_path() || escapes)
            Fail(where, Quoted(entry.string()) + " must be a path relative to the manifest's folder, without '..'");
        files.push_back(manifest.parent_path() / entry);
    }
    return files;
}

}  // namespace

LevelSetResult LoadLevelSet(const fs::path& manifest) {
    LevelSetResult result;
    std::string error;
    const auto text = ReadFile(manifest, error);
    if (!text) {
        result.errors.push_back(error);
        return result;
    }

    std::vector<fs::path> files;
    try {
        files = ReadManifest(*text, manifest);
    } catch (const LevelError& e) {
        result.errors.push_back(Format(manifest.string(), e));
        return result;
    }

    for (size_t i = 0; i < files.size(); ++i) {
        // The number is the position in the manifest and replaces any "level" the file gives. A
        // failed level keeps its number: if the second of three fails, result.levels holds levels
        // 1 and 3.
        const int number = static_cast<int>(i) + 1;
        LevelLoadResult level = LoadLevelFile(files[i]);
        if (level.profile) {
            level.profile->level = number;
            result.levels.push_back(std::move(*level.profile));
        } else {
            result.errors.push_back("level " + std::to_string(number) + ": " + level.error);
        }
    }
    return result;
}
