#pragma once
#include <array>
#include <vector>

#include "board/Colours.hpp"
#include "board/LevelProfile.hpp"
#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Ref.hpp"
#include "platform/ui/Graphic.hpp"

// Show or hide the direct children of their object by the level's goal, its
// limit or the stock of a shop item. Each decides when it is shown; Refresh
// decides again, SetVisible shows or hides the children.

// Children visible only on levels whose goal is one of visibleMask.
class ModeMask : public engine::Component {
public:
    std::vector<FieldTarget> visibleMask;

    void Refresh();
    void SetVisible(bool visible);

protected:
    void OnEnable() override;
};

// Children visible only on levels whose limit is one of visibleMask.
class LimitationMask : public engine::Component {
public:
    std::vector<Limitation> visibleMask;

    void Refresh();
    void SetVisible(bool visible);

protected:
    void OnEnable() override;
};

// Children visible while the shop's stock of itemID compares with value by
// mustBe: Less with value 1 shows a buy button only when the item is out of
// stock, EqualGreater with value 1 shows a "use" button while one is owned.
class ItemMask : public engine::Component {
public:
    enum class ComparisonOperator : int32_t {
        Less = 0,
        Greater = 1,
        Equal = 2,
        EqualLess = 3,
        EqualGreater = 4,
    };

    int itemID = 0;
    ComparisonOperator mustBe = ComparisonOperator::Less;
    int value = 1;

    // n compared with value by op; false for an operator outside the five.
    static bool Compare(int n, ComparisonOperator op, int value);

    void Refresh();
    void SetVisible(bool visible);

protected:
    void OnStart() override;
    void OnEnable() override;
};

// The colour goal's counters: one icon and label per colour id, the icon
// shown only while that colour has pieces left to clear. With a ModeMask on
// the same object it runs only on levels of the mask's goals.
class ColorTargetBar : public engine::Component {
public:
    std::array<engine::Ref<engine::GameObject>, kColourCount> items;
    std::array<engine::Ref<engine::Text>, kColourCount> counters;
    engine::Ref<ModeMask> modeMask;
    int z = 0;  // the last count shown
    bool active = true;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
};
