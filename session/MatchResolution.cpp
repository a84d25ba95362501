// The session's match loop: scans the settled board, resolves the strongest
// shape, leaves bombs for shapes of four and more, and so drives cascades.
#include "session/MatchResolution.hpp"

#include <cmath>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "board/SlotForChip.hpp"
#include "platform/Scene.hpp"
#include "platform/WaitFor.hpp"
#include "session/SessionAssistant.hpp"

engine::Routine MatchLoop(SessionAssistant* session) {
    while (true) {
        if (!session->isPlaying()) {
            co_await engine::Wait::NextFrame();
            continue;
        }
        const std::vector<Solution> found = session->FindSolutions();
        if (found.empty()) {
            co_await engine::WaitFor([session] { return session->CanIMatch(); }, 0.1);
            continue;
        }
        // A shape whose pieces all survive (caged by branches) is still there
        // on the next scan; looking again in the same frame would never end.
        if (session->MatchSolution(StrongestSolution(found)) == 0) co_await engine::Wait::NextFrame();
    }
}

const Solution& StrongestSolution(const std::vector<Solution>& found) {
    const Solution* best = &found.front();
    for (const Solution& s : found)
        if (s.potencial > best->potencial) best = &s;
    return *best;
}

std::vector<Solution> FindSolutions(const engine::Scene& scene) {
    std::vector<Solution> found;
    for (SlotForChip* cell : scene.FindObjectsOfType<SlotForChip>())
        if (auto s = cell->MatchAnaliz()) found.push_back(*s);
    return found;
}

int ResolveSolution(FieldAssistant& board, const Solution& solution) {
    const int sx = solution.x, sy = solution.y;
    Slot* centreCell = board.GetSlot(sx, sy);
    Chip* centre = centreCell ? centreCell->GetChip() : nullptr;
    if (!centre || !centre->IsMatcheble()) return 0;
    const int width = board.width(), height = board.height();
    const float weight = std::pow(2.0f, static_cast<float>(solution.count - 3)) / static_cast<float>(solution.count);

    int bx = -1, by = -1, best = -1, removed = 0;
    auto clear = [&](Slot& cell, Chip& chip) {
        if (chip.movementID() > best) {
            bx = cell.x;
            by = cell.y;
            best = chip.movementID();
        }
        chip.SetScore(weight);
        if (!cell.GetBlock()) board.BlockCrush(cell.x, cell.y, true);
        chip.DestroyChip();
        if (chip.destroing()) ++removed;
        board.JellyCrush(cell.x, cell.y);
    };
    // One walk away from the centre; it stops at a hole, an empty cell, another colour or a piece that cannot match.
    auto walk = [&](int dx, int dy) {
        for (int x = sx + dx, y = sy + dy; x >= 0 && y >= 0 && x < width && y < height; x += dx, y += dy) {
            Slot* cell = board.GetSlot(x, y);
            if (!cell) return;
            Chip* chip = cell->GetChip();
            if (!chip || chip->id != centre->id || !chip->IsMatcheble()) return;
            clear(*cell, *chip);
        }
    };
    if (solution.h) {
        walk(1, 0);
        walk(-1, 0);
    }
    if (solution.v) {
        walk(0, 1);
        walk(0, -1);
    }
    clear(*centreCell, *centre);

    if (solution.count >= 4 && bx >= 0) {
        const engine::Vector3 at = board.GetSlot(bx, by)->transform().position();
        const bool both = solution.h && solution.v;
        if (both)
            board.GetNewCrossBomb(bx, by, at, solution.id);
        else if (solution.count == 4)
            board.GetNewBomb(bx, by, at, solution.id);
        else
            board.GetNewColorBomb(bx, by, at, solution.id);
    }
    return removed;
}
