/*
 * Switches the direct children of an object on or off by the level's goal, its limit or the stock
 * of an item, and runs the counters of a colour goal. The masks leave their own object active, so
 * a later Refresh can bring the children back. ColorTargetBar decides once in OnEnable, from its
 * ModeMask's list, and OnUpdate acts on that stored answer each frame.
 */
#include "session/HudMasks.hpp"

#include <algorithm>
#include <string>

#include "session/HudShared.hpp"
#include "session/PlayMenus.hpp"
#include "session/SessionAssistant.hpp"

namespace {

// Copied first: showing a child runs its hooks, which may re-parent objects.
void SetChildrenActive(engine::GameObject& object, bool visible) {
    const std::vector<engine::GameObject*> children = object.children();
    for (engine::GameObject* child : children) child->SetActive(visible);
}

// An empty list contains nothing, so a level mask without entries hides its children on every
// level.
template <class T>
bool Contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// ---- ModeMask ----

void ModeMask::OnEnable() { Refresh(); }

void ModeMask::Refresh() {
    const LevelProfile* level = LevelProfile::main();
    SetVisible(level && Contains(visibleMask, level->target));
}

void ModeMask::SetVisible(bool visible) { SetChildrenActive(gameObject(), visible); }

// ---- LimitationMask ----

void LimitationMask::OnEnable() { Refresh(); }

void LimitationMask::Refresh() {
    const LevelProfile* level = LevelProfile::main();
    SetVisible(level && Contains(visibleMask, level->limitation));
}

void LimitationMask::SetVisible(bool visible) { SetChildrenActive(gameObject(), visible); }

// ---- ItemMask ----

bool ItemMask::Compare(int n, ComparisonOperator op, int value) {
    switch (op) {
        case ComparisonOperator::Less: return n < value;
        case ComparisonOperator::Greater: return n > value;
        case ComparisonOperator::Equal: return n == value;
        case ComparisonOperator::EqualLess: return n <= value;
        case ComparisonOperator::EqualGreater: return n >= value;
    }
    return false;
}

// The shop may load its saved stock after this mask was shown; the first frame looks again.
void ItemMask::OnStart() { Refresh(); }

void ItemMask::OnEnable() { Refresh(); }

// Reads the stock once per call; after a purchase or use the children keep their state until this
// runs again.
void ItemMask::Refresh() {
    // Without a shop nothing is owned.
    const int n = PlayMenus::Get().GetItem(itemID);
    SetVisible(Compare(n, mustBe, value));
}

void ItemMask::SetVisible(bool visible) { SetChildrenActive(gameObject(), visible); }

// ---- ColorTargetBar ----

void ColorTargetBar::OnCreate() { hud::Own(*this, modeMask); }

void ColorTargetBar::OnEnable() {
    const ModeMask* mask = hud::Own(*this, modeMask);
    // Without a mask, active keeps its value, true by default, so the bar runs whatever the goal
    // is.
    if (!mask) return;
    const LevelProfile* level = LevelProfile::main();
    active = level && Contains(mask->visibleMask, level->target);
    if (active) return;
    // Hidden here because OnUpdate returns early while inactive and would leave icons from an
    // earlier level showing.
    for (auto& item : items)
        if (engine::GameObject* o = item.get()) o->SetActive(false);
}

void ColorTargetBar::OnUpdate() {
    const SessionAssistant* session = SessionAssistant::main();
    if (!active || !session) return;
    for (size_t i = 0; i < items.size(); ++i) {
        // One index picks the count, the label and the icon, so both arrays must be filled in
        // colour id order. The label is written even at 0, when the icon is hidden.
        z = session->countOfEachTargetCount()[i];
        if (engine::Text* counter = counters[i].get()) counter->text = std::to_string(z);
        if (engine::GameObject* item = items[i].get()) item->SetActive(z > 0);
    }
}
