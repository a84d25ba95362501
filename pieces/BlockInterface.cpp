#include "pieces/BlockInterface.hpp"

#include "board/ContentAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotGravity.hpp"
#include "platform/Scene.hpp"

void BlockInterface::FreeCell() {
    if (Slot* cell = slot.get()) cell->gravity = true;
    SlotGravity::Reshading();
    scene().Destroy(&gameObject());
}

void BlockInterface::Effect(const char* templateName) {
    ContentAssistant::main->GetItem(templateName, transform().position());
}
