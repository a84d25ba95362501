#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/LevelProfile.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Math.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "sim/InputSink.hpp"

namespace engine {
class Scene;
}

// A script's input into the headless backend. Screen points are the backend's pixels (the
// reference screen's by default); a `click` goes straight to the object's button and takes a
// frame; there is no picture to write.
class HeadlessInput final : public InputSink {
public:
    explicit HeadlessInput(engine::HeadlessBackend& backend) : backend_(backend) {}
    void Press(engine::Vector2 at) override;
    void Move(engine::Vector2 to) override;
    void Release(engine::Vector2 at) override;
    void Key(engine::Key key, bool down) override;
    engine::Vector2 Pointer() const override { return pointer_; }
    engine::Vector2 FromReference(engine::Vector2 point) const override { return point; }
    ScriptRoutine Click(engine::Ref<engine::GameObject> object, std::string& error) override;
    ScriptRoutine Screenshot(std::string file, std::string& error) override;

private:
    engine::HeadlessBackend& backend_;
    engine::Vector2 pointer_{0.0f};
};

// A game scene on the headless backend: fixed frame time, fixed seed, preferences in memory.
// The board and the session are read through their usual instances (`FieldAssistant::main()`,
// `SessionAssistant::main()`, ...), so a process holds one game at a time.
class HeadlessGame {
public:
    HeadlessGame(const std::vector<LevelProfile>& levels, uint32_t seed);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Straight into level `level` (map number), as a run without --menu does: the first frame, the
    // level chosen on the map and started from its popup, and the camera's glide in. False with
    // `error` set if it cannot.
    bool StartLevel(int level, std::string& error);
    void RunFrame();
    // Stops early at the frame limit.
    void RunFrames(uint64_t n);
    // Runs frames until the board rests (nothing animating, matching or falling) and a swap would be
    // taken, or the level ends or offers more moves or time; false if that does not happen within
    // `maxFrames`.
    bool RunUntilRest(uint64_t maxFrames);
    // A player's drag from one cell to its neighbour through the backend's input (press, move,
    // release: three frames), as `swap` in a script. Both cells are on the board (as a swap
    // finder gives them); a cell off it is pressed at no point of the board.
    void Drag(int fromX, int fromY, int toX, int toY);
    bool LevelEnded() const;      // as sim/Scenario.hpp's LevelEnded()
    bool LevelOffersMore() const; // the offer of more moves or time is shown
    uint64_t Frame() const;

    // The frame count past which the game no longer runs frames (none by default): waits and
    // starts give up there.
    void SetFrameLimit(uint64_t frame) { frameLimit_ = frame; }
    bool OverLimit() const { return Frame() > frameLimit_; }

    engine::HeadlessBackend& backend() { return backend_; }
    engine::Scene& scene() { return *scene_; }
    engine::MemoryPreferences& preferences() { return preferences_; }
    // Where scripts press, move and release.
    HeadlessInput& input() { return input_; }

private:
    template <class F>
    bool RunUntil(F condition);

    engine::HeadlessBackend backend_;
    HeadlessInput input_{backend_};
    engine::MemoryPreferences preferences_;
    std::unique_ptr<engine::Scene> scene_;
    uint64_t frameLimit_ = std::numeric_limits<uint64_t>::max();
};
