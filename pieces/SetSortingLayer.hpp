#pragma once
#include <string>

#include "platform/Component.hpp"

// Which renderer of the object a SetSortingLayer moves.
enum class SortingLayerType { Mesh = 0, Particle = 1, Trail = 2 };

// Puts one renderer of its object into a named drawing layer; a plain piece
// calls Refresh again when it flies off in front of the board.
class SetSortingLayer : public engine::Component {
public:
    SortingLayerType type = SortingLayerType::Mesh;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;

    // Mesh: the object's picture, line or text; Particle: its particle burst;
    // Trail: its trail. Any other type does nothing.
    void Refresh();

protected:
    void OnStart() override { Refresh(); }
};
