#pragma once
// The moves of a board and what is done with them: the pure move search
// (session/MoveSearch.hpp), the hint and the shuffle (session/Shuffle.hpp).
#include "session/MoveSearch.hpp"
#include "session/Shuffle.hpp"
