#pragma once
#include <string>
#include <vector>

#include "board/BlockInterface.hpp"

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
    // Codes 1 to 3 are the block's levels.
    void Place(int code) override {
        level = code;
        Initialize();
    }
    void BlockCrush() override;
    bool CanBeCrushedByNearSlot() override { return true; }

private:
    void ShowLevel();
};
