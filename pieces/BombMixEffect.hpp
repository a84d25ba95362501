#pragma once
#include <string>
#include <string_view>

class Slot;

// Two bombs swapped with each other combine into one larger effect instead of
// exchanging cells. The table of combining pairs and the effects themselves
// come with the bombs' blasts; until then no pair combines.
class BombMixEffect {
public:
    // Fills the table of combining pairs; once per scene.
    static void Initialize();
    static bool ContainsPair(std::string_view a, std::string_view b);
    // Starts the effect of the pair at the cell; nothing for a pair not in the table.
    static void Mix(std::string_view a, std::string_view b, Slot* cell);
};
