#pragma once
#include <string>
#include <vector>

#include "platform/Component.hpp"

// Gives its object one of `sprites`, drawn with the game's generator on the
// first frame, then removes itself; the picture stays.
class RandomSprite : public engine::Component {
public:
    std::vector<std::string> sprites;

protected:
    void OnStart() override;
};
