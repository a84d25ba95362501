#include "pieces/BlockInterface.hpp"

#include "board/ContentAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotGravity.hpp"
#include "platform/Scene.hpp"

void BlockInterface::FreeCell() {
    if (Slot* cell = slot.get()) cell->gravity = true;
    // Marked first: the shadows recomputed next treat an obstacle on its way out as gone.
    scene().Destroy(&gameObject());
    SlotGravity::Reshading();
}

void BlockInterface::Effect(const char* templateName) {
    ContentAssistant::main->GetItem(templateName, transform().position());
}
