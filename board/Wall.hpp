#pragma once
#include "platform/Component.hpp"

// A wall between two cells: above (x, y) when h, else to its right.
class Wall : public engine::Component {
public:
    int x = 4;
    int y = 3;
    bool h = false;

    // Cuts the links between its two cells, or removes itself when one is missing.
    void Initialize();
};
