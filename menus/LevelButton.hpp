#pragma once
#include <map>

#include "board/LevelProfile.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class GameObject;
class Text;
}  // namespace engine

class LevelButtonLocker;

// One level of the map. Its number is its place among its sibling buttons,
// written into its profile, its object's name and its label when it is created.
class LevelButton : public engine::Component {
public:
    // Every level button by level number.
    static thread_local std::map<int, LevelButton*> all;

    LevelProfile profile;  // set while the button's template is built
    engine::Ref<LevelButtonLocker> locker;  // on the same object, or none
    engine::Ref<engine::Text> label;         // shows the number

    // Index among the parent's children, plus 1.
    int GetNumber() const;
    // A tap: chooses the level unless a panel clip runs.
    void OnClick();
    // Makes this level the current one and opens its popup.
    void LoadLevel();
    static void PlayLevel(int i);
    // The locker's verdict; a button without one is never locked.
    bool IsLocked() const;
    // Open, with the level after it still locked (or, the last, not yet won): the one to play next.
    bool IsCurrent() const;
    // The current level (unlocked, with a locked successor) brings the map
    // to it: its height goes to the middle of the screen.
    void ShowItIfItCurrentLevel();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    static engine::Text* FirstShownText(engine::GameObject& object);
};

// The start button of the level popup: builds the board and starts the session.
class StarLevelButton : public engine::Component {
public:
    void OnClick();
};
