#pragma once
#include <string>
#include <vector>

#include "platform/Component.hpp"
#include "platform/Math.hpp"
#include "platform/Ref.hpp"

class LevelButton;

namespace engine {
class Button;
class GameObject;
class ImageGraphic;
class RectTransform;
class ScrollRect;
}  // namespace engine

// Locks a level button until the level before it has been won once
// ("Complete_" + (n - 1) non-zero). Judged afresh each time the button is
// shown, never while it stays shown.
class LevelButtonLocker : public engine::Component {
public:
    engine::Ref<LevelButton> level;
    engine::Ref<engine::Button> button;
    int num = 0;  // the level number, refreshed when shown
    bool alwaysUnlocked = false;
    std::vector<engine::Ref<engine::GameObject>> lockedElements;    // shown while locked
    std::vector<engine::Ref<engine::GameObject>> unlockedElements;  // shown while unlocked

    bool IsLocked() const;
    // The level's own win is saved.
    bool IsWon() const;
    // Marks every level of the map as won; lockers change when next shown.
    static void UnlockAllLevels();

protected:
    void OnCreate() override;
    void OnEnable() override;
};

// Keeps only the level buttons near the screen active while the map scrolls,
// and brings the current level to the middle each time the map is shown.
// Heights are screen pixels of the buttons' centres.
class LevelMapOptimizer : public engine::Component {
public:
    engine::Ref<engine::ScrollRect> scrollRect;
    int offset = 50;                               // pixels around the screen within which buttons stay active
    std::vector<engine::Ref<LevelButton>> levels;  // lowest first

    // The culling walk; the scroll view's value-changed event calls it.
    void OnScroll(engine::Vector2 value);
    // A button's height on the screen, in pixels from the bottom.
    static float ScreenHeightOf(const engine::RectTransform& rect);

protected:
    void OnCreate() override;
    void OnEnable() override;
};

// The stars a level button shows for its saved best score; no picture
// without a star.
class ScoreStarFromMemory : public engine::Component {
public:
    engine::Ref<engine::ImageGraphic> image;
    std::string oneStar = "Stars1", twoStar = "Stars2", threeStar = "Stars3";
    engine::Ref<LevelButton> button;

    int HowManyStars() const;
    static int HowManyStars(int level);
    // A star is earned by a best score at or above its star score, as the
    // win counts it.
    static int StarsFor(int best, int first, int second, int third);

protected:
    void OnCreate() override;
    void OnEnable() override;
};
