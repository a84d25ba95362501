#pragma once
#include <string>
#include <vector>

#include "pieces/BlockInterface.hpp"

namespace engine {
class SpriteRenderer;
}

// A solid obstacle of one to three levels, one level lost per hit.
class Block : public BlockInterface {
public:
    int level = 1;
    std::vector<std::string> sprites;  // picture per level
    engine::Ref<engine::SpriteRenderer> sr;
    int eventCountBorn = 0;

    void Initialize();
    void BlockCrush() override;
    bool CanBeCrushedByNearSlot() override { return true; }

private:
    void ShowLevel();
};
