#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/ContentAssistant.hpp"
#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"

// What the board's template families share: the catalogue entry, sprites,
// colours and one-shot particle effects.
namespace board_templates {

using Item = ContentAssistant::ContentAssistantItem;

engine::SpriteRenderer& Sprite(engine::GameObject& o, std::string picture, const char* layer, int order = 0);

constexpr engine::Color Hex(uint32_t rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255, static_cast<float>((rgb >> 8) & 0xff) / 255,
            static_cast<float>(rgb & 0xff) / 255, alpha};
}

// A one-shot particle effect: `look` shapes its burst; the effect puts the
// burst into its layer and removes the object once the last particle is gone.
Item Effect(std::string name, int order, std::function<void(engine::ParticleBurst&)> look);

}  // namespace board_templates
