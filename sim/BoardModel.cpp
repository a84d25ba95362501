/*
 * Plays a swap out on a copy of the board and counts what it brings, leaving the real pieces
 * alone. FromBoard takes the copy; Swap exchanges two pieces, then resolves the strongest line
 * again and again, lets the pieces fall, and repeats until nothing changes or the passes run out.
 * Bombs that are removed wait in pending_ and go off at the end of the resolution, possibly
 * setting off others. Pieces from a generator are unknown and form no lines. Swap changes the
 * model, so each swap to be compared needs a fresh copy.
 */
#include "sim/BoardModel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "board/Chip.hpp"
#include "board/Field.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "pieces/Block.hpp"
#include "pieces/Branch.hpp"
#include "board/Jelly.hpp"
#include "pieces/StoneChip.hpp"
#include "pieces/Weed.hpp"
#include "session/SessionAssistant.hpp"

namespace {

// The numbers are the power ids that FromBoard reads; a piece that is no bomb counts as id 0.
int Potencial(BoardModel::Piece p) {
    switch (p) {
        case BoardModel::Piece::CrossBomb: return Chip::GetPotencial(1);
        case BoardModel::Piece::SimpleBomb: return Chip::GetPotencial(2);
        case BoardModel::Piece::ColorBomb: return Chip::GetPotencial(3);
        default: return Chip::GetPotencial(0);
    }
}

}  // namespace

BoardModel::BoardModel(int width, int height)
    : width_(width), height_(height), cells_(static_cast<size_t>(width * height)) {}

// Rounds for each piece, so a line's score is a sum of rounded parts.
int BoardModel::PointsFor(float weight) { return static_cast<int>(std::lround(SessionAssistant::scoreC * weight)); }

// The board's field must exist, since it is read for generators and walls.
BoardModel BoardModel::FromBoard(const FieldAssistant& board) {
    BoardModel m(board.width(), board.height());
    const Field& field = *board.field;
    for (int x = 0; x < m.width_; ++x) {
        for (int y = 0; y < m.height_; ++y) {
            Cell& c = m.at(x, y);
            const Slot* slot = board.GetSlot(x, y);
            if (!slot) continue;
            c.exists = true;
            c.generator = field.generator[x][y];
            c.sugarExit = slot->sugarDropSlot;
            c.wallRight = x + 1 < m.width_ && field.wallsV[x][y];
            c.wallUp = y + 1 < m.height_ && field.wallsH[x][y];
            if (const Jelly* jelly = slot->GetJelly()) c.jelly = jelly->level;
            if (const BlockInterface* block = slot->GetBlock()) {
                if (const auto* b = dynamic_cast<const Block*>(block)) {
                    c.obstacle = Obstacle::Block;
                    c.blockLevel = b->level;
                } else if (dynamic_cast<const Weed*>(block)) {
                    c.obstacle = Obstacle::Weed;
                } else if (dynamic_cast<const Branch*>(block)) {
                    c.obstacle = Obstacle::Branch;
                }
            }
            const Chip* chip = slot->GetChip();
            // A piece already being destroyed counts as gone, so the model does not match or clear
            // it again.
            if (!chip || chip->destroing()) continue;
            c.stamp = chip->movementID();
            // Names the cell a piece started in: with width 9, the piece at (2, 3) gets 2 + 3 * 9
            // = 29. Take reports it in out.removed; refills and bombs made in the model carry -1
            // and are not reported.
            c.origin = x + y * m.width_;
            c.colour = chip->id;
            // The order matters: sugar is told by its type first, then stones and pieces without a
            // colour, and only the rest are sorted by power id.
            if (chip->chipType == "SugarChip") {
                c.piece = Piece::Sugar;
            } else if (chip->GetComponent<StoneChip>() || chip->id < 0) {
                c.piece = Piece::Stone;
            } else {
                switch (chip->powerId) {
                    case 1: c.piece = Piece::CrossBomb; break;
                    case 2: c.piece = Piece::SimpleBomb; break;
                    case 3: c.piece = Piece::ColorBomb; break;
                    default: c.piece = Piece::Plain; break;
                }
            }
            // The clock starts at the latest movement on the board, so each stamp given later by
            // ++clock_ is newer than those read here.
            m.clock_ = std::max(m.clock_, c.stamp);
        }
    }
    return m;
}

// Sugar, stones and unknown refills never match. Obstacles are not looked at, so a caged piece
// still counts towards a line.
bool BoardModel::Matchable(int x, int y, int colour) const {
    if (!Inside(x, y)) return false;
    const Cell& c = at(x, y);
    if (!c.exists || c.colour != colour || c.colour < 0) return false;
    return c.piece == Piece::Plain || IsBomb(c.piece);
}

// As a cell's own match look: runs by coordinates, so walls do not cut them; a missing cell does.
std::optional<BoardModel::Line> BoardModel::LineAt(int x, int y) const {
    const Cell& c = at(x, y);
    if (!c.exists || c.colour < 0 || !(c.piece == Piece::Plain || IsBomb(c.piece))) return std::nullopt;
    // Counts outwards from the cell without counting the cell itself, adding up the potential of
    // the pieces it passes.
    auto run = [&](int dx, int dy, int& length, int& potential) {
        for (int cx = x + dx, cy = y + dy; Matchable(cx, cy, c.colour); cx += dx, cy += dy) {
            ++length;
            potential += Potencial(at(cx, cy).piece);
        }
    };
    int right = 0, left = 0, up = 0, down = 0, ph = 0, pv = 0;
    run(1, 0, right, ph);
    run(-1, 0, left, ph);
    run(0, 1, up, pv);
    run(0, -1, down, pv);
    const auto s = Solution::FromRuns(x, y, c.colour, Potencial(c.piece), right, left, up, down, ph, pv);
    if (!s) return std::nullopt;
    return Line{x, y, s->count, s->potencial, s->id, s->h, s->v};
}

std::optional<BoardModel::Line> BoardModel::Strongest() const {
    // The match loop takes the first of the strongest, cells column by column from the bottom.
    std::optional<Line> best;
    // The strict comparison keeps the earlier cell when two lines are equally strong.
    for (int x = 0; x < width_; ++x)
        for (int y = 0; y < height_; ++y)
            if (auto l = LineAt(x, y); l && (!best || l->potencial > best->potencial)) best = l;
    return best;
}

void BoardModel::CrushJelly(int x, int y, Outcome& out) {
    if (!Inside(x, y)) return;
    Cell& c = at(x, y);
    if (c.jelly > 0) {
        --c.jelly;
        ++out.jellyHits;
    }
}

void BoardModel::CrushObstacle(int x, int y, Outcome& out) {
    if (!Inside(x, y)) return;
    Cell& c = at(x, y);
    switch (c.obstacle) {
        case Obstacle::None: return;
        case Obstacle::Block:
            // A block of level 2 goes to 1 on the first hit and stays; the second hit brings it to
            // 0 and opens the cell.
            if (--c.blockLevel <= 0) c.obstacle = Obstacle::None;
            break;
        case Obstacle::Weed:
        case Obstacle::Branch: c.obstacle = Obstacle::None; break;
    }
    // Counts hits, not obstacles removed, so that level 2 block adds two in all.
    ++out.obstacleHits;
}

// A matched piece hits the blocks and weeds beside it and breaks stones there.
void BoardModel::CrushNear(int x, int y, Outcome& out) {
    constexpr int sides[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    for (const auto& s : sides) {
        const int nx = x + s[0], ny = y + s[1];
        if (!Inside(nx, ny) || !at(nx, ny).exists) continue;
        Cell& n = at(nx, ny);
        // Branches are not hit from the side. The stone test comes second, so a stone whose block
        // breaks on this hit goes with it.
        if (n.obstacle == Obstacle::Block || n.obstacle == Obstacle::Weed) CrushObstacle(nx, ny, out);
        if (n.piece == Piece::Stone && n.obstacle == Obstacle::None) Take(n, out);
    }
}

// The piece leaves its cell.
void BoardModel::Take(Cell& c, Outcome& out) {
    if (c.origin >= 0) out.removed.push_back(c.origin);
    // The colour is remembered as a ghost until the next Fall, so that a SimpleBomb can still
    // score the piece. It must be read before the colour is wiped below.
    c.ghost = c.colour >= 0 && c.colour < 6 ? c.colour : -1;
    c.piece = Piece::None;
    c.colour = -1;
    c.origin = -1;
    ++out.cleared;
}

void BoardModel::Remove(int x, int y, float weight, Outcome& out) {
    Cell& c = at(x, y);
    const Piece kind = c.piece;
    const int colour = c.colour;
    // Sugar leaves only by an exit, so hits pass it by.
    if (kind == Piece::None || kind == Piece::Sugar || kind == Piece::Unknown) {
        // Unknown refills score and clear all the same; their colour is not known.
        if (kind == Piece::Unknown) {
            Take(c, out);
            out.score += PointsFor(weight);
        }
        return;
    }
    // A bomb made in this resolution does not go off in it.
    if (IsBomb(kind) && c.born == pass_) return;
    // Kind and colour were copied above because Take wipes them from the cell.
    Take(c, out);
    // Stones have no such colour, so they are cleared without scoring.
    if (colour >= 0 && colour < 6) {
        out.score += PointsFor(weight);
        ++out.coloursCleared[static_cast<size_t>(colour)];
    }
    // A bomb burns its fuse first: the pieces of its line are still in their cells when it blows.
    if (IsBomb(kind)) pending_.push_back({x, y, kind, colour});
}

void BoardModel::Blasts(Outcome& out) {
    while (!pending_.empty()) {
        // Copied and erased before it goes off, because GoOff may add more bombs to the queue. The
        // chain ends because a bomb is taken from its cell before it is queued.
        const Pending bomb = pending_.front();
        pending_.erase(pending_.begin());
        GoOff(bomb.x, bomb.y, bomb.kind, bomb.colour, out);
    }
}

void BoardModel::Hit(int x, int y, float weight, Outcome& out) {
    if (!Inside(x, y) || !at(x, y).exists) return;
    if (at(x, y).obstacle != Obstacle::None) {
        // The cage or block takes the hit; the piece in it stays.
        CrushObstacle(x, y, out);
        return;
    }
    Remove(x, y, weight, out);
}

// The bomb's own cell loses only a level of jelly here; the piece there has been taken before the
// call.
void BoardModel::GoOff(int x, int y, Piece kind, int colour, Outcome& out) {
    CrushJelly(x, y, out);
    auto strike = [&](int cx, int cy) {
        if (!Inside(cx, cy) || !at(cx, cy).exists) return;
        // The obstacle is struck before the piece is looked at, so a cage or a block at level 1
        // opens and its piece goes in the same strike. In Hit the piece would stay.
        CrushObstacle(cx, cy, out);
        CrushJelly(cx, cy, out);
        Cell& c = at(cx, cy);
        if (c.piece != Piece::None && c.obstacle == Obstacle::None)
            Remove(cx, cy, 0.5f, out);
        else if (c.piece == Piece::None && c.ghost >= 0 && kind == Piece::SimpleBomb)
            out.score += PointsFor(0.5f);  // the short fuse finds its line's pieces still leaving, and scores them again
    };
    switch (kind) {
        case Piece::SimpleBomb:
            // The eight cells around the bomb; strike skips those off the board.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) strike(x + dx, y + dy);
            break;
        case Piece::CrossBomb:
            // The whole row and column, through walls and obstacles alike.
            for (int cx = 0; cx < width_; ++cx)
                if (cx != x) strike(cx, y);
            for (int cy = 0; cy < height_; ++cy)
                if (cy != y) strike(x, cy);
            break;
        case Piece::ColorBomb:
            for (int cx = 0; cx < width_; ++cx)
                for (int cy = 0; cy < height_; ++cy) {
                    if ((cx == x && cy == y) || !at(cx, cy).exists) continue;
                    if (at(cx, cy).colour != colour) continue;
                    // These are skipped even when they carry a matching colour id.
                    if (at(cx, cy).piece == Piece::Stone || at(cx, cy).piece == Piece::Sugar) continue;
                    // Asked before Hit can open the cage: a caged piece does not go, so it must
                    // not hit its neighbours either.
                    if (at(cx, cy).obstacle == Obstacle::None) CrushNear(cx, cy, out);
                    CrushJelly(cx, cy, out);
                    Hit(cx, cy, 1.0f, out);
                }
            break;
        default: break;
    }
}

void BoardModel::ResolveLine(const Line& line, Outcome& out) {
    ++pass_;
    // Each piece's share of a line worth 2^(count - 3): a line of 3 gives 1/3 each, 1 in all; a
    // line of 4 gives 0.5 each, 2 in all; a line of 5 gives 0.8 each, 4 in all. PointsFor then
    // scales and rounds each share.
    const float weight = std::pow(2.0f, static_cast<float>(line.count - 3)) / static_cast<float>(line.count);
    int bx = -1, by = -1, best = -1;
    auto clear = [&](int x, int y) {
        Cell& c = at(x, y);
        // Finds the cell moved last, which is where a new bomb will appear. On equal stamps the
        // cell visited first wins, and the centre is visited last.
        if (c.stamp > best) {
            bx = x;
            by = y;
            best = c.stamp;
        }
        if (c.obstacle == Obstacle::None) CrushNear(x, y, out);
        CrushJelly(x, y, out);
        Hit(x, y, weight, out);
    };
    auto walk = [&](int dx, int dy) {
        // Clearing while walking works because clear empties only the current cell and stones
        // beside it, and bombs merely queue. No cell still ahead in the line is lost.
        for (int x = line.x + dx, y = line.y + dy; Matchable(x, y, line.colour); x += dx, y += dy) clear(x, y);
    };
    if (line.h) {
        walk(1, 0);
        walk(-1, 0);
    }
    if (line.v) {
        walk(0, 1);
        walk(0, -1);
    }
    clear(line.x, line.y);
    if (line.count >= 4 && bx >= 0) {
        Cell& c = at(bx, by);
        // The cell is still filled if a cage took the hit; then no bomb is made.
        if (c.piece == Piece::None) {
            c.origin = -1;
            // A line in both directions makes a CrossBomb whatever its count; a straight line
            // makes a SimpleBomb from 4 and a ColorBomb from more.
            c.piece = line.h && line.v ? Piece::CrossBomb : line.count == 4 ? Piece::SimpleBomb : Piece::ColorBomb;
            c.colour = line.colour;
            // Marks the bomb as new, so the blasts below cannot remove it in this same resolution.
            c.born = pass_;
            ++out.bombsMade;
        }
    }
    Blasts(out);
}

void BoardModel::Combine(int ax, int ay, int bx, int by, Outcome& out) {
    const Piece a = at(ax, ay).piece, b = at(bx, by).piece;
    const int colourA = at(ax, ay).colour, colourB = at(bx, by).colour;
    // Take rather than Remove: the pair neither scores nor queues, as its joint effect is played
    // out below. Kinds and colours had to be read first.
    Take(at(ax, ay), out);
    Take(at(bx, by), out);
    ++pass_;
    auto strike = [&](int x, int y) {
        if (!Inside(x, y) || !at(x, y).exists) return;
        CrushObstacle(x, y, out);
        CrushJelly(x, y, out);
        if (at(x, y).piece != Piece::None) Remove(x, y, 0.5f, out);
    };
    auto has = [&](Piece p) { return a == p || b == p; };
    if (a == Piece::ColorBomb && b == Piece::ColorBomb) {
        for (int x = 0; x < width_; ++x)
            for (int y = 0; y < height_; ++y) strike(x, y);
    } else if (has(Piece::ColorBomb)) {
        // Every piece of the colour bomb's colour goes, each as the partner bomb would.
        const int colour = a == Piece::ColorBomb ? colourA : colourB;
        const Piece partner = a == Piece::ColorBomb ? b : a;
        for (int x = 0; x < width_; ++x)
            for (int y = 0; y < height_; ++y)
                if (at(x, y).exists && at(x, y).colour == colour && at(x, y).piece == Piece::Plain) {
                    strike(x, y);
                    GoOff(x, y, partner, colour, out);
                }
    } else if (has(Piece::CrossBomb) && has(Piece::SimpleBomb)) {
        // Three rows and three columns centred on the second cell. The nine cells where they cross
        // are struck twice, so jelly there can lose two levels.
        for (int d = -1; d <= 1; ++d) {
            for (int x = 0; x < width_; ++x) strike(x, by + d);
            for (int y = 0; y < height_; ++y) strike(bx + d, y);
        }
    } else if (a == Piece::CrossBomb) {
        GoOff(ax, ay, Piece::CrossBomb, colourA, out);
        GoOff(bx, by, Piece::CrossBomb, colourB, out);
    } else {
        // Two SimpleBombs strike a square of 5 by 5 around the second cell.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) strike(bx + dx, by + dy);
    }
    Blasts(out);
}

// Pieces fall straight down within a column until a hole, an obstacle or a wall
// stops them; a segment topped by a generator fills with unknown pieces.
bool BoardModel::Fall(Outcome& out) {
    for (Cell& c : cells_) c.ghost = -1;  // the pieces that went have left their cells
    bool moved = false;
    for (int x = 0; x < width_; ++x) {
        int y = 0;
        while (y < height_) {
            // A segment: cells that exist, hold no obstacle, with no wall between them.
            auto open = [&](int cy) { return at(x, cy).exists && at(x, cy).obstacle == Obstacle::None; };
            if (!open(y)) {
                ++y;
                continue;
            }
            int top = y;
            while (top + 1 < height_ && open(top + 1) && !at(x, top).wallUp) ++top;
            // Packs the pieces down in order. With cells 0 to 4 open and pieces at 0, 3 and 4,
            // those at 3 and 4 land on 1 and 2, and write ends at 3, the first cell to refill.
            int write = y;
            for (int read = y; read <= top; ++read) {
                Cell& from = at(x, read);
                if (from.piece == Piece::None) continue;
                if (read != write) {
                    Cell& to = at(x, write);
                    to.piece = from.piece;
                    to.colour = from.colour;
                    // A bomb takes its birth mark along, since the mark belongs to the piece and
                    // not to the cell.
                    to.born = from.born;
                    to.origin = from.origin;
                    from.origin = -1;
                    to.stamp = ++clock_;
                    // Adds the cells fallen: sugar going from 3 to 1 adds 2.
                    if (to.piece == Piece::Sugar) out.sugarDrop += read - write;
                    from.piece = Piece::None;
                    from.colour = -1;
                    moved = true;
                }
                ++write;
            }
            // Only a generator in the segment's top cell fills it; otherwise the gap stays empty.
            if (at(x, top).generator) {
                for (int fill = write; fill <= top; ++fill) {
                    at(x, fill).piece = Piece::Unknown;
                    at(x, fill).colour = -1;
                    at(x, fill).origin = -1;
                    at(x, fill).stamp = ++clock_;
                    moved = true;
                }
            }
            y = top + 1;
        }
        // Sugar on an exit leaves the board.
        for (int cy = 0; cy < height_; ++cy) {
            Cell& c = at(x, cy);
            if (c.piece == Piece::Sugar && c.sugarExit) {
                c.piece = Piece::None;
                c.origin = -1;
                ++out.sugarOut;
                // The emptied exit counts as a change, so Swap makes another pass and the pieces
                // above can close the gap.
                moved = true;
            }
        }
    }
    return moved;
}

// An illegal swap returns before legal is set and leaves the pieces where they were. With
// maxPasses 0 a plain swap is only tested, while a pair of bombs still goes off.
BoardModel::Outcome BoardModel::Swap(const SwapChoice& swap, int maxPasses) {
    Outcome out;
    const int ax = swap.x, ay = swap.y;
    const int bx = ax + Utils::SideOffsetX(swap.side), by = ay + Utils::SideOffsetY(swap.side);
    if (!Inside(ax, ay) || !Inside(bx, by)) return out;
    Cell& a = at(ax, ay);
    Cell& b = at(bx, by);
    if (!a.exists || !b.exists || a.obstacle != Obstacle::None || b.obstacle != Obstacle::None) return out;
    if (a.piece == Piece::None || b.piece == Piece::None) return out;
    if (IsBomb(a.piece) && IsBomb(b.piece)) {
        out.legal = true;
        Combine(ax, ay, bx, by, out);
    } else {
        // Only what belongs to the piece changes places; jelly, walls and exits stay with the
        // cell.
        std::swap(a.piece, b.piece);
        std::swap(a.colour, b.colour);
        std::swap(a.origin, b.origin);
        // Fresh stamps make the swapped cells the newest, so a bomb made from a line through one
        // of them appears there.
        a.stamp = ++clock_;
        b.stamp = ++clock_;
        if (!LineAt(ax, ay) && !LineAt(bx, by)) {
            std::swap(a.piece, b.piece);
            std::swap(a.colour, b.colour);
            std::swap(a.origin, b.origin);
            return out;
        }
        out.legal = true;
    }
    for (int passes = 0; passes < maxPasses; ++passes) {
        bool any = false;
        // Each resolution clears its centre or breaks the cage over it, so this ends; the bound is a guard.
        for (int lines = 0; lines < width_ * height_; ++lines) {
            const auto line = Strongest();
            if (!line) break;
            ResolveLine(*line, out);
            any = true;
        }
        // Lines in the first pass come from the swap itself; only those after a fall count as a
        // cascade, one per pass however many lines it has.
        if (passes > 0 && any) ++out.cascades;
        // Fall stands first so that it also runs after a pass that resolved lines; the loop ends
        // once a pass neither clears nor moves a thing.
        if (!Fall(out) && !any) break;
    }
    return out;
}
