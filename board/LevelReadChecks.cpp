#include "board/LevelRead.hpp"

#include <optional>
#include <string>
#include <utility>

namespace levelfile {

void CheckPlacement(const LevelProfile& p) {
    for (int row = 0; row < p.height; ++row) {
        for (int x = 0; x < p.width; ++x) {
            if (p.GetWallV(x, row)) {
                const std::string where = RowColumn("wallV", row, x);
                if (x == p.width - 1) Fail(where, "a wall needs a cell on both sides; this is the last column");
                if (!p.GetSlot(x, row)) Fail(where, "a wall needs a cell on both sides; " + CellName(x, row) + " is missing");
                if (!p.GetSlot(x + 1, row))
                    Fail(where, "a wall needs a cell on both sides; " + CellName(x + 1, row) + " is missing");
            }
            if (p.GetWallH(x, row)) {
                const std::string where = RowColumn("wallH", row, x);
                if (row == p.height - 1) Fail(where, "a wall needs a cell on both sides; this is the bottom row");
                if (!p.GetSlot(x, row)) Fail(where, "a wall needs a cell on both sides; " + CellName(x, row) + " is missing");
                if (!p.GetSlot(x, row + 1))
                    Fail(where, "a wall needs a cell on both sides; " + CellName(x, row + 1) + " is missing");
            }
            if (p.GetBlock(x, row) != 0 && !p.GetSlot(x, row))
                Fail(RowColumn("block", row, x), "a block needs a cell; the slot layer has '.' here");
        }
    }
}

namespace {

// Where a piece in each cell can go next by itself: straight down, diagonally
// down (as gravity slides it) and through a teleport. Obstacles come and go
// during play, so they are not taken into account.
class Flow {
public:
    Flow(const LevelProfile& p, const std::vector<Teleport>& teleports) : p_(p), teleports_(teleports) {}

    // The teleports taken on a way from one cell to another, in order, or nothing
    // when pieces cannot get there.
    std::optional<std::vector<size_t>> Way(CellRef start, CellRef goal) const {
        const size_t cells = static_cast<size_t>(p_.width * p_.height);
        // How each cell was first reached: from which cell, and by which teleport (0 for gravity).
        std::vector<std::optional<std::pair<size_t, size_t>>> reached(cells);
        std::vector<size_t> queue{Index(start)};
        reached[Index(start)] = std::pair<size_t, size_t>{Index(start), 0};
        for (size_t next = 0; next < queue.size(); ++next) {
            const size_t at = queue[next];
            if (at == Index(goal)) {
                std::vector<size_t> used;
                for (size_t c = at; c != Index(start); c = reached[c]->first)
                    if (reached[c]->second != 0) used.insert(used.begin(), reached[c]->second - 1);
                return used;
            }
            auto visit = [&](int x, int row, size_t teleport) {
                const size_t i = Index({x, row});
                if (reached[i]) return;
                reached[i] = std::pair<size_t, size_t>{at, teleport};
                queue.push_back(i);
            };
            const int x = static_cast<int>(at % static_cast<size_t>(p_.width));
            const int row = static_cast<int>(at / static_cast<size_t>(p_.width));
            if (Down(x, row)) visit(x, row + 1, 0);
            for (int dx : {-1, 1})
                if (Slides(x, row, dx)) visit(x + dx, row + 1, 0);
            for (size_t t = 0; t < teleports_.size(); ++t)
                if (teleports_[t].from.x == x && teleports_[t].from.row == row)
                    visit(teleports_[t].to.x, teleports_[t].to.row, t + 1);
        }
        return std::nullopt;
    }

private:
    size_t Index(CellRef c) const { return static_cast<size_t>(c.x + c.row * p_.width); }
    bool Cell(int x, int row) const { return x >= 0 && row >= 0 && x < p_.width && row < p_.height && p_.GetSlot(x, row); }
    // The links of the board: a wall cuts the straight link across it.
    bool Down(int x, int row) const { return Cell(x, row + 1) && !p_.GetWallH(x, row); }
    bool Beside(int x, int row, int dx) const {
        return Cell(x + dx, row) && !p_.GetWallV(dx < 0 ? x - 1 : x, row);
    }
    // A diagonal link is cut only by two walls forming its corner, on either of its cells;
    // a piece slides along it only round an open corner.
    bool Slides(int x, int row, int dx) const {
        if (!Cell(x + dx, row + 1)) return false;
        const int between = dx < 0 ? x - 1 : x;
        const bool cutAbove = p_.GetWallH(x, row) && p_.GetWallV(between, row);
        const bool cutBelow = p_.GetWallH(x + dx, row) && p_.GetWallV(between, row + 1);
        if (cutAbove || cutBelow) return false;
        return (Down(x, row) && Beside(x, row + 1, dx)) || (Beside(x, row, dx) && Down(x + dx, row));
    }

    const LevelProfile& p_;
    const std::vector<Teleport>& teleports_;
};

}  // namespace

void CheckFlow(const LevelProfile& p, const std::vector<Teleport>& teleports) {
    const Flow flow(p, teleports);
    for (size_t i = 0; i < teleports.size(); ++i) {
        const Teleport& t = teleports[i];
        const auto way = flow.Way(t.to, t.from);
        if (!way) continue;
        std::string through;
        for (size_t k : *way) through += (through.empty() ? " through " : ", ") + std::string("teleports[") + std::to_string(k) + "]";
        Fail("teleports[" + std::to_string(i) + "]",
             "from row " + std::to_string(t.from.row) + ", column " + std::to_string(t.from.x) +
                 ": the pieces it sends to row " + std::to_string(t.to.row) + ", column " + std::to_string(t.to.x) +
                 " come back to it by gravity" + through +
                 ", so they would go round for ever and the board would never come to rest");
    }
}

}  // namespace levelfile
