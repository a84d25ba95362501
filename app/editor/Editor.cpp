/*
 * Loads a level, edits it in a window until that closes, and turns a failed load or window into a
 * message and exit code 1.
 */
#include "app/editor/Editor.hpp"

#include <iostream>

#include "app/editor/EditorWindow.hpp"

int EditCommand(const std::filesystem::path& levelFile, const std::filesystem::path& levelsDir) {
    std::string error;
    const std::optional<LevelProfile> level = LoadForEditing(levelFile, error);
    if (!level) {
        std::cerr << "tessaroo edit: " << error << "\n";
        return 1;
    }
    std::error_code ignored;
    EditorWindow window(levelFile, levelsDir, *level, std::filesystem::exists(levelFile, ignored));
    if (!window.isOpen()) {
        std::cerr << "tessaroo edit: " << window.error() << "\n";
        return 1;
    }
    window.Run();
    // Closing with unsaved changes only earns a warning; the exit code stays 0.
    if (!window.model().saved()) std::cerr << "tessaroo edit: closed with unsaved changes to " << levelFile.string() << "\n";
    return 0;
}
