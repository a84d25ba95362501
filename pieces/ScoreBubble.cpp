/*
 * Puts a floating number on the board at a given place, tinted by piece id.
 */
#include "pieces/ScoreBubble.hpp"

#include <string>

#include "board/Chip.hpp"
#include "board/ContentAssistant.hpp"
#include "platform/GameObject.hpp"
#include "platform/Renderers.hpp"

void ScoreBubble::Bubbling(int amount, const engine::Transform& at, int id) {
    ContentAssistant* content = ContentAssistant::main;
    if (!content || !content->Has("ScoreBubble")) return;
    engine::GameObject& bubble = content->GetItem("ScoreBubble", at.position());
    if (auto* text = bubble.GetComponent<engine::TextRenderer>()) {
        text->text = std::to_string(amount);
        // Ids 0 to 5 index the piece colours; any other id keeps the template's own text colour.
        if (id >= 0 && id < 6) text->color = Chip::colors[static_cast<size_t>(id)];
    }
}
