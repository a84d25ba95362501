#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// The game's settings file: JSON with a member per subsystem ("payment",
// "ads"). Absent is fine (every subsystem has its defaults); unreadable or
// malformed is an error that names the file, line and column.
struct SettingsFile {
    nlohmann::json root = nlohmann::json::object();
    std::optional<std::filesystem::path> file;  // where it was read from, if anywhere

    // The member of that name, or an empty object.
    nlohmann::json Section(const char* name) const;
};

// Reads `file`; with `required` false a missing file gives empty settings.
std::optional<SettingsFile> ReadSettings(const std::filesystem::path& file, bool required, std::string& error);
