/*
 * Maps layer names to draw-order indices and back by searching the fixed name table.
 */
#include "platform/SortingLayers.hpp"

#include <string>

#include "platform/Log.hpp"

namespace engine {

// The match is exact and case-sensitive: "UI" gives 6, "ui" gives nullopt.
std::optional<int> SortingLayers::Find(std::string_view name) {
    for (int i = 0; i < Count(); ++i)
        if (kNames[i] == name) return i;
    return std::nullopt;
}

int SortingLayers::IndexOf(std::string_view name) {
    if (std::optional<int> index = Find(name)) return *index;
    Log::Error("SortingLayers", "unknown sorting layer '" + std::string(name) + "', using 'Default'");
    return kDefault;
}

// Valid indices are 0 to 6, so -1 and 7 both give "Default".
std::string_view SortingLayers::NameOf(int index) {
    return index >= 0 && index < Count() ? kNames[index] : kNames[kDefault];
}

}  // namespace engine
