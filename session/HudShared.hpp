#pragma once
#include <cmath>

#include "platform/Component.hpp"
#include "platform/Ref.hpp"

// Small helpers shared by the head-up display's components.
namespace hud {

// The widget in `field`, taken from the owner's own object while unset, so a
// label added after its counter is still found.
template <class T>
T* Own(const engine::Component& owner, engine::Ref<T>& field) {
    if (!field) field = owner.GetComponent<T>();
    return field.get();
}

// One frame of a counter that runs after the real value: moves `current`
// toward `target` by `share` of the gap, then to the next whole number on the
// way, so it moves at least one a frame and never passes the target. Behind,
// that is rounding up; above (a score reset while shown), rounding down, which
// lets it reach the target instead of stopping one short.
inline float CountToward(float current, float target, float share) {
    const float gap = target - current;
    const float step = std::fabs(share * gap);
    const float moved = std::fabs(gap) <= step ? target : current + (gap > 0 ? step : -step);
    return gap >= 0 ? std::ceil(moved) : std::floor(moved);
}

// The saved best score of a level, 0 when none was saved.
int BestScore(int level);

}  // namespace hud
