/*
 * Loads the settings file into a JSON object whose members are then fetched by name. ReadSettings
 * checks existence, opening, parsing and the root's type in that order; the first failure fills
 * error and ends the read. Where serves only parse failures. An optional file that is missing
 * leaves the file member unset.
 */
#include "app/Settings.hpp"

#include <fstream>
#include <sstream>

nlohmann::json SettingsFile::Section(const char* name) const {
    const auto found = root.find(name);
    return found != root.end() ? *found : nlohmann::json::object();
}

namespace {

// Line and column of a byte offset, both from 1.
std::string Where(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::optional<SettingsFile> ReadSettings(const std::filesystem::path& file, bool required, std::string& error) {
    SettingsFile settings;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (!required) return settings;
        error = file.string() + ": no such file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    try {
        settings.root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // The library's message already says what it expected; the position is ours to make readable.
        std::string what = e.what();
        // Drops the library's prefix with its own position; a message without that text stays
        // whole.
        if (const size_t colon = what.find(": syntax error"); colon != std::string::npos) what = what.substr(colon + 2);
        // The parser counts bytes from 1, Where from 0: byte 3 becomes offset 2. A byte of 0 stays
        // 0, since subtracting from it would wrap around.
        error = file.string() + ", " + Where(text, e.byte == 0 ? 0 : e.byte - 1) + ": " + what;
        return std::nullopt;
    }
    if (!settings.root.is_object()) {
        error = file.string() + ": the settings must be a JSON object";
        return std::nullopt;
    }
    settings.file = file;
    return settings;
}
