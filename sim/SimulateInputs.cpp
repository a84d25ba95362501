/*
 * Turns command arguments into the levels and seeds that a simulation run plays. LoadLevels and
 * ReadSeeds both read through ReadTextFile and stop at the first fault with a message in error.
 * Both append to the caller's vector as they go, so what was read before a fault stays in it.
 */
#include "sim/SimulateInputs.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "board/LevelFile.hpp"

using nlohmann::ordered_json;

bool ReadTextFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    // Binary mode hands the bytes over unchanged on every platform. An empty file is a success
    // with empty text.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool LoadLevels(const std::vector<std::string>& args, std::vector<SimLevel>& levels, std::string& error) {
    for (const std::string& arg : args) {
        std::string text;
        if (!ReadTextFile(arg, text, error)) return false;
        // Text that is not JSON does not throw here; it simply is no manifest, and the argument
        // goes to the level loader, which reports what is wrong.
        const ordered_json j = ordered_json::parse(text, nullptr, false);
        std::vector<std::string> files;
        if (j.is_object() && j.contains("levels") && j["levels"].is_array()) {
            const std::filesystem::path folder = std::filesystem::path(arg).parent_path();
            for (const ordered_json& entry : j["levels"]) {
                // As the game's own manifests: names inside the manifest's folder only.
                const std::filesystem::path name = entry.is_string() ? entry.get<std::string>() : "";
                // Checked part by part: "pack/a.json" passes, while "../a.json" and
                // "pack/../a.json" are refused for their ".." part. An entry that is not a string
                // is refused by the same test.
                const bool inside = !name.empty() && name.is_relative() &&
                                    std::none_of(name.begin(), name.end(), [](const auto& part) { return part == ".."; });
                if (!inside) {
                    error = arg + ": levels: every entry must be a file name inside the manifest's folder, got " +
                            entry.dump();
                    return false;
                }
                // An entry "a.json" in "sets/all.json" becomes "sets/a.json", whatever the working
                // directory.
                files.push_back((folder / entry.get<std::string>()).string());
            }
        } else {
            files.push_back(arg);
        }
        for (const std::string& file : files) {
            LevelLoadResult loaded = LoadLevelFile(file);
            if (!loaded.profile) {
                error = loaded.error;
                return false;
            }
            levels.push_back({file, *loaded.profile});
        }
    }
    return true;
}

bool ReadSeeds(const std::filesystem::path& file, std::vector<uint32_t>& seeds, std::string& error) {
    std::string text;
    if (!ReadTextFile(file, text, error)) return false;
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines are counted as well, so the number in a message matches what an
    // editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;) {
            uint64_t value = 0;
            size_t used = 0;
            // stoull accepts a sign and would turn -1 into a huge value, so signed words are
            // refused first.
            bool ok = !word.empty() && word[0] != '-' && word[0] != '+';
            try {
                if (ok) value = std::stoull(word, &used, 10);
            } catch (const std::exception&) {
                ok = false;
            }
            // stoull stops at the first character that is no digit: for "12abc" it uses 2 of 5,
            // which fails here. 4294967296 parses in full but is one past the limit.
            if (!ok || used != word.size() || value > UINT32_MAX) {
                error = file.string() + " line " + std::to_string(number) + ": '" + word +
                        "' is not a seed (a whole number from 0 to 4294967295)";
                return false;
            }
            seeds.push_back(static_cast<uint32_t>(value));
        }
    }
    if (seeds.empty()) error = file.string() + ": no seeds in it";
    return !seeds.empty();
}

