#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/LevelProfile.hpp"

// The editor's Play: the level as it stands, written to a folder of the play's own and
// played in the game's window (`program run --window LEVEL.json`), a process of its own
// that keeps its progress in memory, so a trial play never touches the player's saves.
// The editor keeps drawing meanwhile and asks Poll() each frame whether the play is over.
class GamePlay {
public:
    GamePlay() = default;
    ~GamePlay();
    GamePlay(const GamePlay&) = delete;
    GamePlay& operator=(const GamePlay&) = delete;

    // Starts the game on the level, written as `name` (the game's title names it), with
    // `arguments` after the level's file; empty when started, else why not. A play already
    // running is stopped first.
    std::string Start(const LevelProfile& level, const std::string& name, const std::filesystem::path& program,
                      const std::vector<std::string>& arguments = {});
    bool running() const { return pid_ > 0; }
    // Once the game has exited: what it said of the play ("left the level"),
    // or why it failed; nothing while it runs, and after that once told.
    std::optional<std::string> Poll();
    // Asks the game to close (as its window's close does), and kills it if it does not
    // within a second.
    void Stop();

private:
    std::string Finish(int status);

    pid_t pid_ = -1;
    std::filesystem::path folder_;
};
