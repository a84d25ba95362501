#include "sim/SwapFinder.hpp"

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"

std::optional<SwapChoice> FindLineSwap(const FieldAssistant& board) {
    const int w = board.width(), h = board.height();
    auto colour = [&](int x, int y) {
        const Slot* s = board.GetSlot(x, y);
        const Chip* c = s ? s->GetChip() : nullptr;
        return c && c->chipType == "SimpleChip" && !c->destroing ? c->id : -100;
    };
    // Whether a piece of colour id would stand in a line at (x, y), the cell it leaves not counting.
    auto lineAt = [&](int x, int y, int id, int leftX, int leftY) {
        auto same = [&](int px, int py) {
            return !(px == leftX && py == leftY) && px >= 0 && py >= 0 && px < w && py < h && colour(px, py) == id;
        };
        int across = 0, along = 0;
        for (int d = 1; same(x + d, y); ++d) ++across;
        for (int d = 1; same(x - d, y); ++d) ++across;
        for (int d = 1; same(x, y + d); ++d) ++along;
        for (int d = 1; same(x, y - d); ++d) ++along;
        return across >= 2 || along >= 2;
    };
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x)
            for (Side side : {Side::Right, Side::Bottom}) {
                const int nx = x + Utils::SideOffsetX(side), ny = y + Utils::SideOffsetY(side);
                const Slot* a = board.GetSlot(x, y);
                const Slot* b = board.GetSlot(nx, ny);
                if (!a || !b || (*a)[side] != b || a->GetBlock() || b->GetBlock()) continue;
                const int ca = colour(x, y), cb = colour(nx, ny);
                if (ca < 0 || cb < 0 || ca == cb) continue;
                if (lineAt(nx, ny, ca, x, y) || lineAt(x, y, cb, nx, ny)) return SwapChoice{x, y, side};
            }
    return std::nullopt;
}
