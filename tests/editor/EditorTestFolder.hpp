/*
 * Gives a test a folder of its own and paths inside it, and deletes it when the object goes. Read
 * and Write treat files as plain bytes, so a test can compare saved contents exactly.
 */
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A fresh folder under the system's temporary one, removed with the fixture; optionally
// holding a copy of the game's level set (its manifest and files).
class TestFolder {
public:
    explicit TestFolder(const std::string& name, bool withLevels = false) {
        // The process id keeps apart test programs running at once, the counter the folders within
        // one of them.
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("tessaroo-editor-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // Process ids come round again, so a run that was killed may have left a folder of this
        // name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        if (withLevels)
            for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TESSAROO_LEVELS_DIR)))
                if (entry.path().extension() == ".json") std::filesystem::copy_file(entry.path(), dir_ / entry.path().filename());
    }
    ~TestFolder() {
        // With an error code the removal does not throw on a file system error, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

    static std::string Read(const std::filesystem::path& file) {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const std::filesystem::path& file, const std::string& text) {
        // The unnamed stream closes at the end of this statement, so the text can be read back at
        // once.
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path dir_;
};
