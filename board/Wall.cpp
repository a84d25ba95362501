/*
 * Closes one edge from both cells that share it: with x = 4, y = 3 and h false, (4, 3) is walled
 * on its right and (5, 3) on its left.
 */
#include "board/Wall.hpp"

#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "platform/Scene.hpp"

void Wall::Initialize() {
    FieldAssistant& board = *FieldAssistant::main();
    const Field& field = *board.field;
    const int ox = h ? x : x + 1;
    const int oy = h ? y + 1 : y;
    if (field.GetSlot(x, y) && field.GetSlot(ox, oy)) {
        board.GetSlot(ox, oy)->SetWall(h ? Side::Bottom : Side::Left);
        board.GetSlot(x, y)->SetWall(h ? Side::Top : Side::Right);
    } else {
        scene().Destroy(&gameObject());
    }
}
