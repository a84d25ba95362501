#pragma once
#include "platform/SceneInstance.hpp"

// What the board builder asks of the play that holds the board
// (session/SessionAssistant answers).
class BoardHost {
public:
    // The scene's play on this thread; null without one. Only the play claims it.
    static BoardHost* main() { return engine::SceneInstance<BoardHost>::get(); }
    static void Claim(BoardHost* it) { engine::SceneInstance<BoardHost>::Claim(it); }
    static void Release(const BoardHost* it) { engine::SceneInstance<BoardHost>::Release(it); }

    // A board is about to be built: the play's counts and busy counters start over.
    virtual void NewBoard() = 0;
    // The board is built and its first pieces are placed: the play runs, one event later.
    virtual void BoardBuilt() = 0;

protected:
    ~BoardHost() = default;
};
