#pragma once
#include <vector>

#include "board/Solution.hpp"
#include "platform/Routine.hpp"

class FieldAssistant;
class SessionAssistant;
namespace engine {
class Scene;
}

// The match resolution: the shapes a board shows, the strongest of them, and
// its clearing. The session's match loop drives it.

// SlotForChip::MatchAnaliz of every cell of `scene`, in the scene's order, the non-empty results.
std::vector<Solution> FindSolutions(const engine::Scene& scene);
// The first of the shapes with the highest potential; `found` must not be empty.
const Solution& StrongestSolution(const std::vector<Solution>& found);
// Clears the shape on `board` and leaves a bomb for four or more; returns how
// many pieces went. Nothing happens when the centre piece cannot match.
int ResolveSolution(FieldAssistant& board, const Solution& solution);

// The match loop of `session`, which owns the routine: resolves every shape on
// the board as soon as it may, the strongest first, and so drives cascades.
engine::Routine MatchLoop(SessionAssistant* session);
