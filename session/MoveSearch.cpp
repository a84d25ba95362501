// The search for possible swaps: the board read once into a compact copy and
// every neighbour pair judged on it.
#include "session/MoveSearch.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/LevelProfile.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "pieces/BombMixEffect.hpp"
#include "platform/GameObject.hpp"
#include "session/SessionAssistant.hpp"

namespace {

constexpr int kMaxCells = LevelProfile::maxSize * LevelProfile::maxSize;

// One cell as the search sees it. A trial swap only exchanges two cells'
// pieces, so the board is read once and every swap is judged on this copy
// instead of relinking real pieces 264 times.
struct CellView {
    const Chip* chip = nullptr;  // null for no cell or an empty one
    std::string_view type;
    int id = 0;
    int potential = 0;
    bool exists = false;
    bool blocked = false;
    bool matchable = false;
    bool linkRight = false;  // a swap with the right neighbour can be asked for (no wall, a cell)
    bool linkUp = false;
};

class BoardView {
public:
    // While pieces travel a piece moved by a trial swap is away from its new
    // cell, so match analysis would not count it; keep that answer.
    BoardView(const FieldAssistant& board, bool piecesTravel)
        : width_(board.width()), height_(board.height()), movedMatch_(!piecesTravel) {
        for (int x = 0; x < width_; ++x)
            for (int y = 0; y < height_; ++y) {
                const Slot* slot = board.GetSlot(x, y);
                if (!slot) continue;
                CellView& cell = cells_[Index(x, y)];
                cell.exists = true;
                cell.blocked = slot->GetBlock() != nullptr;
                if (slot->initialized) {
                    const Slot* right = slot->nearSlot[static_cast<int>(Side::Right)].get();
                    const Slot* up = slot->nearSlot[static_cast<int>(Side::Top)].get();
                    cell.linkRight = right && right->x == x + 1 && right->y == y;
                    cell.linkUp = up && up->x == x && up->y == y + 1;
                }
                if (const Chip* chip = slot->GetChip()) {
                    cell.chip = chip;
                    cell.type = chip->chipType;
                    cell.id = chip->id;
                    cell.potential = chip->GetPotencial();
                    // Chip::IsMatcheble on a board at rest; while pieces travel no
                    // trial swap matches, so what it would say then is never asked.
                    cell.matchable = chip->id >= 0 && !chip->destroing();
                }
            }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    const CellView& At(int x, int y) const { return cells_[Index(x, y)]; }

    // What SlotForChip::MatchAnaliz would report at (ax, ay) with the pieces of
    // (ax, ay) and (bx, by) exchanged.
    std::optional<Solution> Analyse(int ax, int ay, int bx, int by) const {
        const CellView& scanning = At(bx, by);
        if (!scanning.chip || !scanning.matchable || !movedMatch_) return std::nullopt;
        auto piece = [&](int x, int y) -> const CellView& {
            if (x == ax && y == ay) return At(bx, by);
            if (x == bx && y == by) return At(ax, ay);
            return At(x, y);
        };
        auto movedHere = [&](int x, int y) { return (x == ax && y == ay) || (x == bx && y == by); };
        auto run = [&](int dx, int dy, int& length, int& potential) {
            for (int cx = ax + dx, cy = ay + dy; cx >= 0 && cy >= 0 && cx < width_ && cy < height_;
                 cx += dx, cy += dy) {
                if (!At(cx, cy).exists) return;
                const CellView& other = piece(cx, cy);
                if (!other.chip || other.id != scanning.id || !other.matchable) return;
                if (movedHere(cx, cy) && !movedMatch_) return;
                ++length;
                potential += other.potential;
            }
        };
        int right = 0, left = 0, up = 0, down = 0, ph = 0, pv = 0;
        run(1, 0, right, ph);
        run(-1, 0, left, ph);
        run(0, 1, up, pv);
        run(0, -1, down, pv);
        return Solution::FromRuns(ax, ay, scanning.id, scanning.potential, right, left, up, down, ph, pv);
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>(x * height_ + y); }

    int width_;
    int height_;
    bool movedMatch_ = true;
    std::array<CellView, kMaxCells> cells_{};
};

// The combination table asked once per ordered pair of kinds in one search
// rather than once per neighbour pair: a board holds only a handful of kinds.
class CombinationMemo {
public:
    explicit CombinationMemo(CombinesTest combines) : combines_(combines) {}

    bool operator()(std::string_view a, std::string_view b) {
        for (size_t i = 0; i < size_; ++i)
            if (entries_[i].a == a && entries_[i].b == b) return entries_[i].result;
        const bool result = combines_(a, b);
        if (size_ < entries_.size()) entries_[size_++] = {a, b, result};
        return result;
    }

private:
    struct Entry {
        std::string_view a, b;
        bool result = false;
    };
    CombinesTest combines_;
    std::array<Entry, 32> entries_{};
    size_t size_ = 0;
};

// Judges the swap of (fx, fy) with (tx, ty); false when it is no move.
bool Evaluate(const BoardView& view, int fx, int fy, int tx, int ty, CombinationMemo& combines, Move& move) {
    const CellView& a = view.At(fx, fy);
    const CellView& b = view.At(tx, ty);
    if (!a.exists || !b.exists || a.blocked || b.blocked || !a.chip || !b.chip) return false;
    const bool linked = fx == tx ? a.linkUp : a.linkRight;
    if (!linked) return false;
    // Two pieces of one colour combine only as a bomb pair; otherwise the swap changes nothing.
    const bool combine = combines(b.type, a.type);
    if (a.id == b.id && !combine) return false;
    move = Move{fx, fy, tx, ty, std::nullopt, 0};
    if (auto s = view.Analyse(fx, fy, tx, ty)) {
        move.solution = s;
        move.potencial += s->potencial;
    }
    if (auto s = view.Analyse(tx, ty, fx, fy)) {
        if (!move.solution || s->potencial > move.potencial) move.solution = s;
        move.potencial += s->potencial;
    }
    return move.potencial != 0 || combine;
}

SlotForChip* HolderAt(int x, int y) {
    const Slot* slot = FieldAssistant::main() ? FieldAssistant::main()->GetSlot(x, y) : nullptr;
    return slot ? slot->slotForChip.get() : nullptr;
}

}  // namespace

bool CanSearchMoves() {
    const FieldAssistant* board = FieldAssistant::main();
    return board && board->field && board->gameObject().activeInHierarchy() && LevelProfile::main() &&
           SessionAssistant::main();
}

std::vector<Move> FindMoves() { return FindMoves(&BombMixEffect::ContainsPair); }

std::vector<Move> FindMoves(CombinesTest combines) {
    if (!CanSearchMoves()) return {};
    return SearchMoves(*FieldAssistant::main(), combines, SessionAssistant::main()->gravity() != 0);
}

std::vector<Move> SearchMoves(const FieldAssistant& board, CombinesTest combines, bool piecesTravel) {
    std::vector<Move> moves;
    const BoardView view(board, piecesTravel);
    CombinationMemo combinesMemo(combines);
    Move move;
    for (int x = 0; x + 1 < view.width(); ++x)
        for (int y = 0; y < view.height(); ++y)
            if (Evaluate(view, x, y, x + 1, y, combinesMemo, move)) moves.push_back(std::move(move));
    for (int x = 0; x < view.width(); ++x)
        for (int y = 0; y + 1 < view.height(); ++y)
            if (Evaluate(view, x, y, x, y + 1, combinesMemo, move)) moves.push_back(std::move(move));
    return moves;
}

void AnalizSwap(const Move& move) {
    SlotForChip* cellA = HolderAt(move.fromX, move.fromY);
    SlotForChip* cellB = HolderAt(move.toX, move.toY);
    Chip* a = cellA ? cellA->GetChip() : nullptr;
    Chip* b = cellB ? cellB->GetChip() : nullptr;
    if (!a || !b) return;
    cellA->SetChip(b);
    cellB->SetChip(a);
}

