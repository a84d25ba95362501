/*
 * Cross-fades a piece to a named clip over 0.2 seconds, if it has an Animation.
 */
#include "board/ChipAnimationEvent.hpp"

#include "platform/Animation.hpp"
#include "platform/GameObject.hpp"

void ChipAnimationEvent::PlayAnimation(std::string_view name) {
    if (auto* animation = GetComponent<engine::Animation>()) animation->CrossFade(name, 0.2f);
}
