/*
 * Runs scripts against a headless game and compares what reaches the input sink, and in which
 * frame, with written-out logs. Play parses a script, steps a ScriptPlayer and runs one game frame
 * after each step that asks for one; the sink notes the call and hands pointer input on to the
 * game, so swaps really change the board. Tables cover the input of good commands and the point at
 * which a faulty one stops the script. Further tests drive the coroutine type beneath the player
 * by hand, then the headless game's own dragging and waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/LevelFile.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/HeadlessGame.hpp"
#include "sim/ScriptPlayer.hpp"
#include "sim/ScriptRoutine.hpp"
#include "tests/common/BoardFixture.hpp"

namespace {

using testing_support::PatternChips;

// A 5 x 5 board where one swap makes a line: (2, 1) down, into the bottom row.
LevelProfile OneSwapLevel(int moves) {
    // With y counted upward from the bottom row, the listed chips stand at x 0, 1 and 3 of row 0
    // and at (2, 1). Moving the last one down fills the gap at x 2 and makes a line of four.
    const std::string json = R"({"width": 5, "height": 5, "moveCount": )" + std::to_string(moves) +
                             R"(, "firstStarScore": 1000000, "chip": )" +
                             PatternChips(5, 5, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}) + "}";
    LevelLoadResult loaded = ParseLevel(json, "test level");
    // ASSERT cannot be used in a function that returns a value, so a bad level is reported here
    // and an empty profile goes back in its place.
    EXPECT_TRUE(loaded.profile.has_value()) << loaded.error;
    return loaded.profile.value_or(LevelProfile{});
}

// Points are rounded to whole pixels, so tiny float differences in the camera's arithmetic do not
// show in the logs.
std::string PointText(engine::Vector2 p) {
    return std::to_string(static_cast<int>(std::lround(p.x))) + " " + std::to_string(static_cast<int>(std::lround(p.y)));
}

// Writes down what the script gives a backend, each with the frame it goes into (counted from
// the script's start), and passes the pointer on to the headless game. Its screen is half the
// reference's size, so that a screen point shows whether it was scaled.
class RecordingSink final : public InputSink {
public:
    explicit RecordingSink(HeadlessGame& game) : game_(game), start_(game.Frame()) {}
    void Press(engine::Vector2 at) override {
        Note("press " + PointText(at));
        game_.input().Press(at);
    }
    void Move(engine::Vector2 to) override {
        Note("move " + PointText(to));
        game_.input().Move(to);
    }
    void Release(engine::Vector2 at) override {
        Note("release " + PointText(at));
        game_.input().Release(at);
    }
    // Keys are noted but not passed on to the game, unlike the pointer calls.
    void Key(engine::Key key, bool down) override {
        Note("key " + std::to_string(static_cast<int>(key)) + (down ? " down" : " up"));
    }
    // This is the game's own pointer, already in the sink's pixels. A release without a point uses
    // it as it is, with no second scaling.
    engine::Vector2 Pointer() const override { return game_.input().Pointer(); }
    engine::Vector2 FromReference(engine::Vector2 point) const override { return point * 0.5f; }
    // With clickError set, the routine ends in the frame it began and the player finds the error
    // at once. Otherwise it waits one frame, so its two notes lie a frame apart. The error is a
    // reference held across that wait, so the caller's string must outlive the routine.
    ScriptRoutine Click(engine::Ref<engine::GameObject> object, std::string& error) override {
        Note("tap " + (object ? object->name() : std::string("nothing")));
        if (!clickError.empty()) {
            error = clickError;
            co_return;
        }
        co_await ScriptRoutine::NextFrame();
        Note("tap ends");
    }
    // Fails each time, but only after a frame has passed, which shows that the player reads the
    // error when the routine ends and not when it starts. The file name is taken by value, so the
    // routine keeps its own copy while it waits.
    ScriptRoutine Screenshot(std::string file, std::string& error) override {
        Note("picture " + file);
        co_await ScriptRoutine::NextFrame();
        error = "the screenshot " + file + " was not written";
    }

    std::vector<std::string> log;
    std::string clickError;

private:
    // Frames are counted from the sink's construction, so the frames spent on starting the level
    // do not appear.
    void Note(const std::string& what) { log.push_back(std::to_string(game_.Frame() - start_) + " " + what); }
    HeadlessGame& game_;
    uint64_t start_;
};

struct Played {
    std::vector<std::string> log;
    std::string error;
    uint64_t frames = 0;  // frames the script took
    nlohmann::ordered_json marks;
};

// The script on level 1, from the frame the board is in view, with `limits` counted from there.
Played Play(const std::string& source, ScriptLimits limits = {}, const std::string& clickError = "") {
    HeadlessGame game({OneSwapLevel(5)}, 11);
    std::string error;
    EXPECT_TRUE(game.StartLevel(1, error)) << error;
    std::string parseError;
    const auto script = ScenarioScript::Parse(source, parseError);
    EXPECT_TRUE(script) << parseError;
    RecordingSink sink(game);
    sink.clickError = clickError;
    const uint64_t start = game.Frame();
    // The player compares with the game's own frame count, so a limit given from the script's
    // start is moved by the start frame. The maximum stands for no limit and is left alone: adding
    // to it would wrap round to a frame already past.
    if (limits.lastFrame != std::numeric_limits<uint64_t>::max()) limits.lastFrame += start;
    ScriptPlayer player(script.value_or(ScenarioScript{}), game.scene(), sink, limits,
                        [&game] { return nlohmann::ordered_json{{"moves", SessionAssistant::main()->movesCount()}}; });
    while (player.Step()) game.RunFrame();
    EXPECT_TRUE(player.done());
    return {sink.log, player.error(), game.Frame() - start, player.marks()};
}

// Builds a second game with the same level and seed, so its camera gives the same points as the
// one in Play. The result is not halved: cell points are already in the sink's pixels, and
// FromReference is for points written in the script.
std::string CellText(int x, int y) {
    HeadlessGame game({OneSwapLevel(5)}, 11);
    std::string error;
    EXPECT_TRUE(game.StartLevel(1, error)) << error;
    return PointText(CellScreenPoint(x, y).value_or(engine::Vector2{-1, -1}));
}

struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> log;  // "frame what"; "@x,y" stands for the screen point of cell (x, y)
    uint64_t frames;
};

// Reads one digit for each coordinate and replaces everything from the '@' on, so a cell must end
// its line and both numbers must be below 10. "0 press @2,1" keeps "0 press " and gets the pixels
// of cell (2, 1).
std::vector<std::string> WithCells(std::vector<std::string> log) {
    for (std::string& line : log)
        if (const size_t at = line.find('@'); at != std::string::npos)
            line = line.substr(0, at) + CellText(line[at + 1] - '0', line[at + 3] - '0');
    return log;
}

class Commands : public testing::TestWithParam<Case> {};

// What each command hands the backend, and in which frame: the same for the window and headless.
TEST_P(Commands, GiveTheBackendTheirInputFrameByFrame) {
    const Case& c = GetParam();
    const Played played = Play(c.script);
    EXPECT_EQ(played.error, "");
    EXPECT_EQ(played.log, WithCells(c.log));
    EXPECT_EQ(played.frames, c.frames);
}

// Pointer commands take a frame each, and a swap takes three: press, move, release. 100 200
// arrives as 50 100 because the sink halves it. A key goes down in one frame and up in the next,
// so two keys take 4. The waits come to 5 + 30 + 0 = 35 frames, and the marks between them add
// none.
INSTANTIATE_TEST_SUITE_P(
    Table, Commands,
    testing::Values(
        Case{"ScreenPointsScaled", "press-at 100 200\nmove-at 300 400\nrelease-at 500 600",
             {"0 press 50 100", "1 move 150 200", "2 release 250 300"}, 3},
        Case{"ReleaseWherethePointerIs", "press-at 100 200\nmove-at 300 400\nrelease",
             {"0 press 50 100", "1 move 150 200", "2 release 150 200"}, 3},
        Case{"CellsThroughTheCamera", "press 2 1\nmove 2 0\nrelease 2 0", {"0 press @2,1", "1 move @2,0", "2 release @2,0"}, 3},
        Case{"SwapIsADragToTheNeighbour", "swap 2 1 down", {"0 press @2,1", "1 move @2,0", "2 release @2,0"}, 3},
        Case{"KeyDownThenUp", "key escape\nkey f1", {"0 key 0 down", "1 key 0 up", "2 key 1 down", "3 key 1 up"}, 4},
        Case{"ClickGoesToTheSinkWithTheObject", "click Services", {"0 tap Services", "1 tap ends"}, 1},
        Case{"WaitsAndMarksTakeTheirFrames", "wait 5\nmark a\nwait 0.5s\nmark b\nwait 0", {}, 35},
        Case{"RestAtRestTakesNoFrame", "rest\nrest", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScriptPlayer, MarksWriteTheDescribedStateAtTheirFrame) {
    const Played played = Play("mark before\nswap 2 1 down\nmark swapped\nrest\nmark after");
    ASSERT_EQ(played.error, "");
    ASSERT_EQ(played.marks.size(), 3u);
    EXPECT_EQ(played.marks[0]["name"], "before");
    EXPECT_EQ(played.marks[0]["state"]["moves"], 5);
    // The three frames between the marks are the swap's press, move and release. The spent move is
    // looked for in the last mark, after the rest.
    EXPECT_EQ(played.marks[1]["frame"].get<uint64_t>() - played.marks[0]["frame"].get<uint64_t>(), 3u);
    EXPECT_EQ(played.marks[2]["state"]["moves"], 4) << "the drag went through the sink into the game";
}

struct Fault {
    const char* name;
    const char* script;
    std::string error;
    std::vector<std::string> log;  // what was given before the fault
};

class Faults : public testing::TestWithParam<Fault> {};

// A failed command names its line and ends the script there: nothing after it runs.
TEST_P(Faults, NameTheLineAndStopTheScript) {
    const Fault& f = GetParam();
    ScriptLimits limits;
    limits.lastFrame = 20;
    limits.playFrames = 4;
    limits.text = "T";
    // The name is made a std::string because comparing two char pointers would compare addresses,
    // not text.
    const Played played = Play(f.script, limits, std::string(f.name) == "TheSinkRefusesAClick" ? "refused" : "");
    EXPECT_EQ(played.error, f.error);
    EXPECT_EQ(played.log, WithCells(f.log));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Faults,
    testing::Values(
        Fault{"CellOffTheBoard", "wait 1\npress 5 0\nkey f1", "script line 2: cell 5 0 is outside the board", {}},
        Fault{"SwapOffTheBoard", "swap 4 0 right\nkey f1", "script line 1: cell 5 0 is outside the board", {"0 press @4,0"}},
        Fault{"NoSuchObject", "click NoSuch\nkey f1", "script line 1: no shown object named 'NoSuch'", {}},
        Fault{"TheSinkRefusesAClick", "click Services\nkey f1", "script line 1: refused", {"0 tap Services"}},
        Fault{"APictureNotWritten", "screenshot a.png\nkey f1", "script line 1: the screenshot a.png was not written",
              {"0 picture a.png"}},
        Fault{"PastTheLimit", "wait 5\nwait 100\nkey f1", "script line 2: the play ran past its limit of T", {}},
        Fault{"APlayLongerThanItMay", "play", "script line 1: the level did not end within T", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The simple player, through any sink: a swap each time the board has rested, as many as asked.
TEST(ScriptPlayer, PlayDragsThroughTheSink) {
    const Played played = Play("play 2\nrest\nmark done");
    ASSERT_EQ(played.error, "");
    // Two swaps of three calls each. The first entry is cut at its first space below, since the
    // frame in which the player starts to drag is not what is tested.
    ASSERT_EQ(played.log.size(), 6u) << testing::PrintToString(played.log);
    EXPECT_EQ(played.log[0].substr(played.log[0].find(' ')), " press " + CellText(2, 1)) << "the first line-making swap";
    ASSERT_EQ(played.marks.size(), 1u);
    EXPECT_EQ(played.marks[0]["state"]["moves"], 3);
}

// --- the routine under the script ---

ScriptRoutine Frames(int n, std::vector<std::string>& log, const std::string& name) {
    for (int i = 0; i < n; ++i) {
        log.push_back(name + " " + std::to_string(i));
        co_await ScriptRoutine::NextFrame();
    }
    log.push_back(name + " ends");
}

ScriptRoutine Outer(std::vector<std::string>& log) {
    log.push_back("outer begins");
    co_await Frames(2, log, "a");
    co_await Frames(0, log, "b");  // ends at once: no frame
    co_await Frames(1, log, "c");
    log.push_back("outer ends");
}

TEST(ScriptRoutine, ChildrenRunInTurnAndWaitsReachTheDriver) {
    std::vector<std::string> log;
    ScriptRoutine routine = Outer(log);
    EXPECT_TRUE(log.empty()) << "nothing runs before the first step";
    int frames = 0;
    // Each true from Resume is a wait that came up through the parent from a child. Child a waits
    // twice, b not at all and c once, which makes three frames. b runs between a and c within a
    // single step, so no "frame" entry separates their lines.
    while (routine.Resume()) {
        log.push_back("frame");
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(routine.done());
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "a 0", "frame", "a 1", "frame", "a ends", "b ends", "c 0",
                                             "frame", "c ends", "outer ends"}));
    EXPECT_FALSE(routine.Resume()) << "an ended routine wants no frame";
}

ScriptRoutine Throws(int& cleaned) {
    // The deleter counts instead of freeing, so cleaned goes up by one whenever this routine's
    // locals are destroyed, be it by the exception or by dropping the routine while it waits.
    auto guard = std::shared_ptr<int>(&cleaned, [](int* c) { ++*c; });
    co_await ScriptRoutine::NextFrame();
    throw std::runtime_error("broken");
}

ScriptRoutine Catches(int& cleaned, std::string& caught) {
    try {
        co_await Throws(cleaned);
    } catch (const std::runtime_error& e) {
        caught = e.what();
    }
    // Outside the try, so this second exception leaves the routine and comes out of the driver's
    // Resume.
    co_await Throws(cleaned);
}

TEST(ScriptRoutine, AnExceptionReachesTheAwaiterAndThenTheDriver) {
    int cleaned = 0;
    std::string caught;
    ScriptRoutine routine = Catches(cleaned, caught);
    // The first step stops at the first child's wait. The second throws there, is caught, and goes
    // on to the second child's wait. The third throws with nobody to catch it, and by then both
    // guards have been released.
    EXPECT_TRUE(routine.Resume());
    EXPECT_TRUE(routine.Resume()) << "caught inside, and the next child waits";
    EXPECT_EQ(caught, "broken");
    EXPECT_THROW(routine.Resume(), std::runtime_error);
    EXPECT_EQ(cleaned, 2);
    EXPECT_TRUE(routine.done());
}

TEST(ScriptRoutine, DroppedWhileWaitingItsChildrenGoToo) {
    int cleaned = 0;
    std::string caught;
    {
        // Leaving this scope destroys the outer routine while its first child is suspended before
        // the throw. One guard is released, no exception is raised, and the second child never
        // begins.
        ScriptRoutine routine = Catches(cleaned, caught);
        EXPECT_TRUE(routine.Resume());
    }
    EXPECT_EQ(cleaned, 1) << "the waiting child's locals were destroyed";
    EXPECT_EQ(caught, "");
}

// --- the shared headless harness ---

TEST(HeadlessGame, StartsALevelAndDragsLikeAScript) {
    HeadlessGame game({OneSwapLevel(5)}, 11);
    std::string error;
    // Level numbers start at 1, so a set of one level has no level 2, and the refusal comes back
    // as a message.
    EXPECT_FALSE(game.StartLevel(2, error));
    EXPECT_EQ(error, "no level 2 in the level set (it has 1)");

    HeadlessGame level({OneSwapLevel(5)}, 11);
    ASSERT_TRUE(level.StartLevel(1, error)) << error;
    // The board has to be at rest first, so that the frames and moves counted below come from the
    // drag alone.
    ASSERT_TRUE(level.RunUntilRest(600));
    const uint64_t before = level.Frame();
    level.Drag(2, 1, 2, 0);
    EXPECT_EQ(level.Frame(), before + 3);
    ASSERT_TRUE(level.RunUntilRest(600));
    EXPECT_EQ(SessionAssistant::main()->movesCount(), 4);
    EXPECT_EQ(SessionAssistant::main()->swapEvent(), 1);
    EXPECT_FALSE(level.LevelEnded());
}

TEST(HeadlessGame, RestIsWaitedForAtMostTheFramesGiven) {
    HeadlessGame game({OneSwapLevel(5)}, 11);
    std::string error;
    ASSERT_TRUE(game.StartLevel(1, error)) << error;
    ASSERT_TRUE(game.RunUntilRest(600));
    game.Drag(2, 1, 2, 0);
    const uint64_t before = game.Frame();
    // A false return means the frames ran out before the board came to rest. Both were used, as
    // the next check shows.
    EXPECT_FALSE(game.RunUntilRest(2)) << "the line is still being cleared";
    EXPECT_EQ(game.Frame(), before + 2);
    // The limit is an absolute frame number, here one past the current frame, so it cuts in long
    // before the 600 frames asked for.
    game.SetFrameLimit(game.Frame() + 1);
    EXPECT_FALSE(game.RunUntilRest(600)) << "the frame limit stops it too";
    EXPECT_LE(game.Frame(), before + 4);
}

}  // namespace
