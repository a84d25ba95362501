#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace engine {

// The fixed list of sorting layers. Layers are drawn in this order, so a
// higher index is drawn on top of a lower one whatever the order in layer.
class SortingLayers {
public:
    static constexpr std::array<std::string_view, 7> kNames = {
        "Default", "Background", "Board", "Chips", "Effects", "Foreground", "UI"};
    static constexpr int kDefault = 0;

    static constexpr int Count() { return static_cast<int>(kNames.size()); }
    // Index in draw order; an unknown name is logged as an error and maps to "Default".
    static int IndexOf(std::string_view name);
    // Index in draw order, or nothing for an unknown name (no log).
    static std::optional<int> Find(std::string_view name);
    // Name of a layer index; an index out of range reads as "Default".
    static std::string_view NameOf(int index);
};

}  // namespace engine
