/*
 * Decides from saved preferences which level buttons are open and how many stars each shows, and
 * switches buttons on or off by their height as the map scrolls. Locks read the "Complete_" keys
 * and stars the "Best_Score_" keys, both through Saved. The optimizer gathers and sorts the
 * buttons once, on creation, and its scroll walk depends on that order.
 */
#include "menus/LevelMap.hpp"

#include <algorithm>
#include <string>

#include "menus/LevelButton.hpp"
#include "platform/GameObject.hpp"
#include "platform/Preferences.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/ScrollRect.hpp"

namespace {

engine::Preferences* Store() { return engine::Services::main() ? engine::Services::main()->preferences : nullptr; }

// A missing key and a missing store both read as 0, so without a store no level counts as won or
// has stars.
int Saved(const std::string& key) {
    engine::Preferences* store = Store();
    return store ? store->GetInt(key, 0) : 0;
}

void Show(const std::vector<engine::Ref<engine::GameObject>>& objects, bool shown) {
    for (const auto& ref : objects)
        if (engine::GameObject* object = ref.get()) object->SetActive(shown);
}

}  // namespace

// ---- LevelButtonLocker ----

void LevelButtonLocker::OnCreate() {
    level = GetComponent<LevelButton>();
    button = GetComponent<engine::Button>();
    // Known from the start as well, so the map's centring, which may run
    // before this locker is shown, judges the right level.
    if (LevelButton* l = level.get()) num = l->GetNumber();
}

// The number is a place among siblings, so it is read again before the lock is judged. The two
// element lists always get opposite states.
void LevelButtonLocker::OnEnable() {
    if (LevelButton* l = level.get()) num = l->GetNumber();
    const bool locked = IsLocked();
    Show(lockedElements, locked);
    Show(unlockedElements, !locked);
    if (engine::Button* b = button.get()) b->interactable = !locked;
}

// Level 5 is locked while "Complete_4" is 0. Level 1 has nothing before it, and a locker that
// found no LevelButton keeps num 0, so both are open.
bool LevelButtonLocker::IsLocked() const {
    if (alwaysUnlocked || num <= 1) return false;
    return Saved("Complete_" + std::to_string(num - 1)) == 0;
}

bool LevelButtonLocker::IsWon() const { return Saved("Complete_" + std::to_string(num)) != 0; }

void LevelButtonLocker::UnlockAllLevels() {
    engine::Preferences* store = Store();
    if (!store) return;
    // Takes the registered levels to be numbered from 1 without gaps: 30 buttons write
    // "Complete_1" to "Complete_30".
    const int count = static_cast<int>(LevelButton::all.size());
    for (int a = 1; a <= count; ++a) store->SetInt("Complete_" + std::to_string(a), 1);
}

// ---- LevelMapOptimizer ----

float LevelMapOptimizer::ScreenHeightOf(const engine::RectTransform& rect) {
    // The pivot is a fraction of the height: a bottom edge at 100, a height of 80 and a pivot of
    // 0.5 give 140.
    const engine::Rect r = rect.screenRect();
    return r.min.y + rect.pivot.y * r.size.y;
}

void LevelMapOptimizer::OnCreate() {
    levels.clear();
    std::vector<LevelButton*> found;
    // Every button whose own object is switched on; the map itself is built hidden.
    auto collect = [&](auto& self, engine::GameObject& object) -> void {
        for (engine::GameObject* child : object.children()) {
            // Skipping an object that is switched off skips everything below it too.
            if (!child->activeSelf()) continue;
            if (LevelButton* b = child->GetComponent<LevelButton>()) found.push_back(b);
            self(self, *child);
        }
    };
    collect(collect, gameObject());
    auto height = [](const LevelButton* b) {
        const engine::RectTransform* r = b->GetComponent<engine::RectTransform>();
        return r ? ScreenHeightOf(*r) : 0.0f;
    };
    // OnScroll passes through the list once from bottom to top, so it must be in ascending order.
    // Buttons at equal heights keep their hierarchy order.
    std::stable_sort(found.begin(), found.end(),
                     [&](const LevelButton* a, const LevelButton* b) { return height(a) < height(b); });
    for (LevelButton* b : found) levels.emplace_back(b);
    if (engine::ScrollRect* scroll = scrollRect.get()) {
        // The listener reaches this object through a Ref and does nothing once that is empty.
        engine::Ref<LevelMapOptimizer> self(this);
        scroll->onValueChanged.AddListener([self](engine::Vector2 value) {
            if (LevelMapOptimizer* o = self.get()) o->OnScroll(value);
        });
    }
}

// Every button is asked, and those that are not the current level return without moving the map.
void LevelMapOptimizer::OnEnable() {
    for (const auto& ref : levels)
        if (LevelButton* b = ref.get()) b->ShowItIfItCurrentLevel();
}

void LevelMapOptimizer::OnScroll(engine::Vector2) {
    const engine::ScrollRect* scroll = scrollRect.get();
    const engine::RectTransform* view = scroll ? scroll->GetComponent<engine::RectTransform>() : nullptr;
    const engine::Canvas* canvas = view ? view->canvas() : nullptr;
    if (!canvas) return;
    const float screenHeight = canvas->screenSize().y;
    const float margin = static_cast<float>(offset);
    // The phase only moves forward, which works because the list is sorted. With an offset of 50
    // and a screen 1000 high, buttons from -50 up to just under 1050 are active.
    enum class Phase { Below, Visible, Above } phase = Phase::Below;
    for (const auto& ref : levels) {
        LevelButton* b = ref.get();
        if (!b) continue;
        const engine::RectTransform* rect = b->GetComponent<engine::RectTransform>();
        const float y = rect ? ScreenHeightOf(*rect) : 0.0f;
        if (phase == Phase::Below && y >= -margin) phase = Phase::Visible;
        // Tested after the line above rather than instead of it, so one button can take the phase
        // from Below straight to Above.
        if (phase == Phase::Visible && y >= screenHeight + margin) phase = Phase::Above;
        b->gameObject().SetActive(phase == Phase::Visible);
    }
}

// ---- ScoreStarFromMemory ----

void ScoreStarFromMemory::OnCreate() {
    image = GetComponent<engine::ImageGraphic>();
    button = GetComponentInParent<LevelButton>();
}

void ScoreStarFromMemory::OnEnable() {
    engine::ImageGraphic* picture = image.get();
    if (!picture) return;
    // An earlier showing without stars may have switched the picture off.
    picture->SetEnabled(true);
    switch (HowManyStars()) {
        case 1:
            picture->picture = oneStar;
            break;
        case 2:
            picture->picture = twoStar;
            break;
        case 3:
            picture->picture = threeStar;
            break;
        default:
            picture->SetEnabled(false);
            break;
    }
}

// Each star score is tested by itself: a best of 500 against 300, 500 and 900 gives 2.
int ScoreStarFromMemory::StarsFor(int best, int first, int second, int third) {
    return (best >= first ? 1 : 0) + (best >= second ? 1 : 0) + (best >= third ? 1 : 0);
}

namespace {
int SavedStars(int level, const LevelProfile& p) {
    const int best = Saved("Best_Score_" + std::to_string(level));
    // A level never won has no best score, whatever its star scores.
    if (best <= 0) return 0;
    return ScoreStarFromMemory::StarsFor(best, p.firstStarScore, p.secondStarScore, p.thirdStarScore);
}
}  // namespace

int ScoreStarFromMemory::HowManyStars() const {
    const LevelButton* b = button.get();
    return b ? SavedStars(b->GetNumber(), b->profile) : 0;
}

// The star scores come from the registered button's profile, so a level without a button has 0
// stars even if a score is saved.
int ScoreStarFromMemory::HowManyStars(int level) {
    auto it = LevelButton::all.find(level);
    return it == LevelButton::all.end() ? 0 : SavedStars(level, it->second->profile);
}
