/*
 * Each UpdateIcon call copies the current mute flag into the sprite, which keeps its value while
 * there is no AudioAssistant.
 */
#include "session/MuteIcon.hpp"

#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"
#include "session/AudioAssistant.hpp"

void MuteIcon::UpdateIcon() {
    if (!image) image = gameObject().GetComponent<engine::SpriteRenderer>();
    if (!image || !AudioAssistant::main()) return;
    image->sprite = AudioAssistant::main()->mute ? off : on;
}
