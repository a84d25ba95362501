/*
 * Picks a random picture for the object's sprite and drops the component, logging an error if
 * there is nothing to pick or show.
 */
#include "pieces/RandomSprite.hpp"

#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Random.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"

void RandomSprite::OnStart() {
    // Requested first so the early returns remove the component too; the code below still uses it,
    // so removal must come later.
    scene().Destroy(this);
    if (sprites.empty()) {
        engine::Log::Error("RandomSprite", DebugName() + ": no pictures to choose from");
        return;
    }
    const int index = engine::Random::Range(0, static_cast<int>(sprites.size()));
    auto* sprite = GetComponent<engine::SpriteRenderer>();
    if (!sprite) {
        engine::Log::Error("RandomSprite", DebugName() + ": no SpriteRenderer to show '" +
                                               sprites[static_cast<size_t>(index)] + "' on");
        return;
    }
    sprite->sprite = sprites[static_cast<size_t>(index)];
}
