#pragma once
#include <string>

#include "platform/Component.hpp"

// Each time its panel shows: "Shop" refreshes the shop screen's labels, "Game"
// the play screen's, "Win" commits the level's coins. Any other name does nothing.
class OpenPanel : public engine::Component {
public:
    std::string Name;

protected:
    void OnEnable() override;
};
