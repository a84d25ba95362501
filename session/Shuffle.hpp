#pragma once
#include "platform/Routine.hpp"

class SessionAssistant;

// What a shuffle came to. The shuffle only reports it; the session decides
// what it means for the level (SessionAssistant::ShuffleEnded).
enum class ShuffleResult {
    NotNeeded,    // the board had a move and no shuffle was forced
    Playable,     // shuffled into an arrangement with a move and no ready line
    Hopeless,     // no such arrangement within the passes allowed
    Interrupted,  // the board or the session went away meanwhile
};

// Flashes the pieces of one random possible swap until the next board event.
void ShowHint();
// Shuffles a board without moves (or any board, forced) until it has a move and
// no ready line, and writes what came of it to *result, which must outlive the
// routine (await it as an inline child). Holds `animate` and clears
// `isPlaying` while it works; however it ends, the cells go back to their
// places and play resumes. It gives up after 151 passes.
engine::Routine ShuffleBoard(bool forced, ShuffleResult* result);
// ShuffleBoard, then the session's answer to its result: after 151 passes
// without such an arrangement the level is over, the limit counts as spent.
engine::Routine Shuffle(bool f);

// The session's watchers: a hint after five seconds at rest following a board
// event, a shuffle check after one second.
engine::Routine HintWatcher(SessionAssistant* session);
engine::Routine ShuffleWatcher(SessionAssistant* session);
