// Hints and shuffles need the search for possible moves, which knows every kind
// of piece and bomb; until it exists the session's watchers have nothing to do.
#include "session/SessionAssistant.hpp"

engine::Routine SessionAssistant::ShowingHintRoutine() { co_return; }

engine::Routine SessionAssistant::ShuffleRoutine() { co_return; }
