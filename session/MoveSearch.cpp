// The search for possible swaps, the hint and the shuffle of a dead board.
#include <algorithm>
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
#include "platform/DebugPanel.hpp"
#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Ref.hpp"
#include "platform/Scene.hpp"
#include "platform/Time.hpp"
#include "platform/Transform.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/BusyHold.hpp"
#include "session/Move.hpp"
#include "session/SessionAssistant.hpp"

namespace {

constexpr int kMaxCells = LevelProfile::maxSize * LevelProfile::maxSize;
constexpr int kLastPass = 150;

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
    explicit BoardView(const FieldAssistant& board) : width_(board.width()), height_(board.height()) {
        // While pieces travel a piece moved by a trial swap is away from its new
        // cell, so match analysis would not count it; keep that answer.
        movedMatch_ = SessionAssistant::main->gravity() == 0;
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
                    cell.matchable = chip->IsMatcheble();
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
    const Slot* slot = FieldAssistant::main ? FieldAssistant::main->GetSlot(x, y) : nullptr;
    return slot ? slot->slotForChip.get() : nullptr;
}

void FlashAt(int x, int y, int eventCount) {
    const Slot* slot = FieldAssistant::main->GetSlot(x, y);
    if (Chip* chip = slot ? slot->GetChip() : nullptr) chip->Flashing(eventCount);
}

// The cells and the session as a shuffle found them, put back when it goes:
// a shuffle stopped, hidden or failing at any wait leaves no contracted board
// and no session that refuses play.
class ShuffleStage {
public:
    ShuffleStage(SessionAssistant& session, const std::vector<Slot*>& cells) : session_(&session) {
        places_.reserve(cells.size());
        for (Slot* cell : cells) places_.emplace_back(engine::Ref<Slot>(cell), cell->transform().position());
        session.isPlaying = false;
    }
    ShuffleStage(const ShuffleStage&) = delete;
    ShuffleStage& operator=(const ShuffleStage&) = delete;
    ~ShuffleStage() {
        Place(0);
        if (SessionAssistant* session = session_.get()) session->isPlaying = true;
    }

    // 0: every cell in its place; 1: every cell at the world origin, the board's centre.
    void Place(float contraction) const {
        const float k = std::min(contraction, 1.0f);
        for (const auto& [ref, at] : places_)
            if (Slot* cell = ref.get()) cell->transform().SetPosition(at + (engine::Vector3(0.0f) - at) * k);
    }

private:
    engine::Ref<SessionAssistant> session_;
    std::vector<std::pair<engine::Ref<Slot>, engine::Vector3>> places_;
};

bool NoSugar(const Chip& chip) { return chip.chipType != "SugarChip"; }

}  // namespace

bool CanSearchMoves() {
    const FieldAssistant* board = FieldAssistant::main;
    return board && board->field && board->gameObject().activeInHierarchy() && LevelProfile::main &&
           SessionAssistant::main;
}

std::vector<Move> FindMoves() { return FindMoves(&BombMixEffect::ContainsPair); }

std::vector<Move> FindMoves(CombinesTest combines) {
    std::vector<Move> moves;
    if (!CanSearchMoves()) return moves;
    const BoardView view(*FieldAssistant::main);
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

void ShowHint() {
    SessionAssistant* session = SessionAssistant::main;
    if (!session || !session->isPlaying) return;
    const std::vector<Move> moves = FindMoves();
    engine::DebugPanel::Log("Moves count", "Session", moves.size());
    if (moves.empty()) return;
    const Move& move = moves[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(moves.size())))];
    if (!move.solution) return;  // a bomb pair: nothing lines up
    const Solution& s = *move.solution;
    const int event = session->eventCount;
    if (s.h)
        for (int x = s.x - s.negH; x <= s.x + s.posH; ++x)
            if (x != s.x) FlashAt(x, s.y, event);
    if (s.v)
        for (int y = s.y - s.negV; y <= s.y + s.posV; ++y)
            if (y != s.y) FlashAt(s.x, y, event);
    // The piece that moves into the line's cell sits in the other cell of the move.
    if (move.fromX != s.x || move.fromY != s.y) FlashAt(move.fromX, move.fromY, event);
    if (move.toX != s.x || move.toY != s.y) FlashAt(move.toX, move.toY, event);
}

engine::Routine Shuffle(bool f) {
    const engine::Ref<SessionAssistant> session = SessionAssistant::main;
    if (!session || !CanSearchMoves()) co_return;
    std::vector<Move> moves = FindMoves();
    if ((!f && !moves.empty()) || !session->isPlaying) co_return;
    const engine::Time& time = co_await engine::Wait::Clock();

    // A shuffle animates pieces like a swap: the limit, the goal, hints and weeds
    // wait for it, and no piece starts to travel meanwhile.
    BusyHold animating(Busy::Animate);
    const ShuffleStage stage(*session, session->scene().FindObjectsOfType<Slot>());

    for (float t = 0; t < 1;) {
        t += 3 * time.unscaledDeltaTime();
        stage.Place(t);
        co_await engine::Wait::NextFrame();
    }

    std::vector<Solution> solutions = session->FindSolutions();
    bool failed = false;
    for (int pass = 0; f || moves.empty() || !solutions.empty(); ++pass) {
        if (pass > kLastPass) {
            failed = true;
            break;
        }
        f = false;
        session->EventCounter();
        const std::vector<SlotForChip*> cells = session->scene().FindObjectsOfType<SlotForChip>();
        for (size_t i = 0; i < cells.size(); ++i) {
            const size_t j = static_cast<size_t>(engine::Random::Range(0, static_cast<int>(i)));
            Chip* a = cells[i]->GetChip();
            Chip* b = cells[j]->GetChip();
            if (a && b && NoSugar(*a) && NoSugar(*b) && AnimationAssistant::main)
                AnimationAssistant::main->SwapTwoItemNow(a, b);
        }
        co_await engine::Wait::NextFrame();
        // A board taken away or hidden meanwhile has no moves to find: stop, and judge nothing.
        if (!session || !CanSearchMoves()) break;
        moves = FindMoves();
        solutions = session->FindSolutions();
        co_await engine::Wait::NextFrame();
    }

    for (float t = 0; t < 1;) {
        t += 3 * time.unscaledDeltaTime();
        stage.Place(1 - std::min(t, 1.0f));
        co_await engine::Wait::NextFrame();
    }
    if (failed && session) {
        // The level ends the ordinary way: the level-end routine sees a spent
        // limit, and a goal already met still wins.
        session->outOfLimit = true;
        session->limitationRoutineIsOver = true;
    }
}

engine::Routine SessionAssistant::ShowingHintRoutine() {
    int hintOrder = 0;
    const double delay = 5;
    while (true) {
        co_await WaitForRest(delay);
        if (hintOrder < eventCount) {
            hintOrder = eventCount;
            ShowHint();
        }
    }
}

engine::Routine SessionAssistant::ShuffleRoutine() {
    int shuffleOrder = 0;
    const double delay = 1;
    while (true) {
        co_await WaitForRest(delay);
        // Without a board to read the event stays unchecked until there is one.
        if (shuffleOrder < eventCount && !targetRoutineIsOver && CanSearchMoves()) {
            shuffleOrder = eventCount;
            co_await Shuffle(false);
        }
    }
}
