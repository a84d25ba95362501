/*
 * Shows a jelly's remaining layers as a sprite and removes one layer for each "JellyCrush"
 * message, destroying the object with the last.
 */
#include "board/Jelly.hpp"

#include "board/ContentAssistant.hpp"
#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"

void Jelly::OnStart() {
    sr = GetComponent<engine::SpriteRenderer>();
    ShowLevel();
}

bool Jelly::OnMessage(std::string_view name) {
    if (name != "JellyCrush") return false;
    JellyCrush();
    return true;
}

void Jelly::ShowLevel() {
    engine::SpriteRenderer* renderer = sr.get();
    // Level 1 shows sprites[0]. A level without a picture leaves the current sprite unchanged.
    if (renderer && level >= 1 && static_cast<size_t>(level) <= sprites.size())
        renderer->sprite = sprites[static_cast<size_t>(level - 1)];
}

void Jelly::JellyCrush() {
    // Its last layer went earlier this frame; the object only waits to be removed.
    if (gameObject().IsDestroying()) return;
    ContentAssistant::main()->GetItem("JellyCrush", transform().position());
    if (level <= 1) {
        scene().Destroy(&gameObject());
        return;
    }
    --level;
    ShowLevel();
}
