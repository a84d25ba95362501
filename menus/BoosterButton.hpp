#pragma once
#include <string>
#include <utility>
#include <vector>

#include "board/LevelProfile.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

enum class BoosterButtonType { Page = 0, Message = 1 };

// A booster in the level's row of buttons: opens its page or sends its message
// when the player holds the item, and the shop otherwise.
class BoosterButton : public engine::Component {
public:
    int boosterItemId = 0;
    BoosterButtonType type = BoosterButtonType::Page;
    std::string value;  // page or message name
    std::vector<Limitation> limitationMask;
    engine::Ref<engine::Button> button;

    void OnClick();

protected:
    void OnCreate() override;
};

// The parent of the booster buttons: shows those offered under the current
// level's limit.
class BoosterList : public engine::Component {
public:
    std::vector<std::pair<Limitation, engine::Ref<engine::GameObject>>> limitationPairs;

    void Initialize();
    void Refresh();

protected:
    void OnCreate() override { Initialize(); }
    void OnEnable() override { Refresh(); }
};
