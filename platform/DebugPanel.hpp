#pragma once
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Named diagnostic values for the debug overlay, grouped. Meant for the main
// thread; game code logs a few values every frame, so updating an existing
// entry only looks it up and overwrites its text in place.
class DebugPanel {
public:
    // Stores value under (group, name); a later Log with the same name and group replaces it.
    static void Log(std::string_view name, std::string_view group, std::string_view value);

    // Bools read "true"/"false"; numbers use the shortest text that reads back the same value.
    template <class T>
    static void Log(std::string_view name, std::string_view group, const T& value) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            Log(name, group, std::string_view(value));
        } else if constexpr (std::is_same_v<T, bool>) {
            Log(name, group, std::string_view(value ? "true" : "false"));
        } else {
            static_assert(std::is_arithmetic_v<T>, "DebugPanel::Log takes text, bools and numbers");
            char buffer[64];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
            Log(name, group, std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
        }
    }

    struct Entry {
        std::string group, name, value;
    };
    // Groups in first-seen order, names in first-seen order within a group.
    static std::vector<Entry> Entries();
    static std::optional<std::string> Get(std::string_view name, std::string_view group);
    static void Clear();
};

}  // namespace engine
