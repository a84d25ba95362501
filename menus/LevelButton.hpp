#pragma once
#include <map>

#include "board/LevelProfile.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class TextRenderer;
}

// One level of the map. Its number is its place among its sibling buttons,
// written into its profile, its object's name and its label when it is created.
class LevelButton : public engine::Component {
public:
    // Every level button by level number.
    static std::map<int, LevelButton*> all;

    LevelProfile profile;  // set while the button's template is built
    engine::Ref<engine::TextRenderer> label;

    // Index among the parent's children, plus 1.
    int GetNumber() const;
    // A tap: chooses the level unless a panel clip runs.
    void OnClick();
    // Makes this level the current one and opens its popup.
    void LoadLevel();
    static void PlayLevel(int i);
    // Level locks come with the map's lockers; until then every level is open.
    bool IsLocked() const { return false; }

protected:
    void OnCreate() override;
    void OnDestroy() override;
};

// The start button of the level popup: builds the board and starts the session.
class StarLevelButton : public engine::Component {
public:
    void OnClick();
};
