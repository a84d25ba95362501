#include "board/BlockInterface.hpp"

#include "board/ContentAssistant.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotGravity.hpp"
#include "platform/Scene.hpp"

void BlockInterface::FreeCell() {
    if (Slot* cell = slot.get()) cell->gravity = true;
    WriteCode(0);
    // Marked first: the shadows recomputed next treat an obstacle on its way out as gone.
    scene().Destroy(&gameObject());
    SlotGravity::Reshading();
}

void BlockInterface::Effect(const char* templateName) {
    ContentAssistant::main()->GetItem(templateName, transform().position());
}

void BlockInterface::WriteCode(int code) {
    const Slot* cell = slot.get();
    FieldAssistant* board = FieldAssistant::main();
    // A cell of a board already replaced must not write into the new board's field.
    if (!cell || !board || !board->field || board->GetSlot(cell->x, cell->y) != cell) return;
    board->field->blocks[cell->x][cell->y] = code;
}
