#pragma once

namespace engine {
class Scene;
}

// Takes the game from its first page straight onto level 1's board, as a player gets there
// through the map button and the level popup's start button, and sees the player leave the
// level again (the map button of its end popup or of the pause menu). The level editor's
// trial plays run this way.
class LevelTrial {
public:
    // Before each frame; true once the player has left the level.
    bool BeforeFrame(engine::Scene& scene);
    // The camera has glided onto the board: input may start, as `tessaroo run` waits for.
    bool Started() const { return stage_ == Stage::Playing && framesPlaying_ >= kGlideFrames; }
    bool left() const { return left_; }
    // How the trial ended, for whoever started it.
    const char* Ending(bool framesRanOut, bool scriptEnded) const {
        return left_ ? "left the level"
               : framesRanOut ? "stopped after the frames asked for"
               : scriptEnded  ? "the script ended"
                              : "the game's window was closed";
    }

private:
    static constexpr int kGlideFrames = 60;
    enum class Stage { Menus, Popup, Playing };
    Stage stage_ = Stage::Menus;
    int framesPlaying_ = 0;
    bool onBoard_ = false;
    bool left_ = false;
};
