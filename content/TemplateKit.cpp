/*
 * Sets up sprite components at once, but packs a particle look into a catalogue entry that does
 * its work only when the entry's function is given an object.
 */
#include "content/TemplateKit.hpp"

#include <utility>

#include "board/ParticleEffect.hpp"

namespace board_templates {

engine::SpriteRenderer& Sprite(engine::GameObject& o, std::string picture, const char* layer, int order) {
    auto& sprite = o.AddComponent<engine::SpriteRenderer>();
    sprite.sprite = std::move(picture);
    sprite.SetSortingLayer(layer);
    sprite.sortingOrder = order;
    return sprite;
}

Item Effect(std::string name, int order, std::function<void(engine::ParticleBurst&)> look) {
    // The lambda outlives this call, so it holds the order and look by value.
    return {{std::move(name),
             [order, look = std::move(look)](engine::GameObject& o) {
                 look(o.AddComponent<engine::ParticleBurst>());
                 auto& effect = o.AddComponent<ParticleEffect>();
                 effect.sortingLayer = "Effects";
                 effect.sortingOrder = order;
             }},
            "Effects"};
}

}  // namespace board_templates
