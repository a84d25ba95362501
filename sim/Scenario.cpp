/*
 * Plays one level headless from a setup and reports what happened as JSON. RunScenario builds a
 * Play, whose constructor checks the setup's times and whose Run starts the level, steps a
 * ScriptPlayer with one game frame after each step, runs on to the stop condition and records the
 * final state. Marks and the final state come from the same State function, so they share one
 * shape. DescribePlay and the level tests read the game's global objects, so they speak for the
 * game that is current, and they accept that these may not exist yet.
 */
#include "sim/Scenario.hpp"

#include <cmath>
#include <string>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "menus/CPanel.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "pieces/Block.hpp"
#include "menus/Boosters.hpp"
#include "pieces/Branch.hpp"
#include "board/Jelly.hpp"
#include "pieces/Weed.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/HeadlessGame.hpp"
#include "sim/ScriptPlayer.hpp"

using nlohmann::ordered_json;

namespace {

// The JSON keeps its keys in the order they are set here, so moving a line changes the report's
// text.
ordered_json CellJson(const Slot& cell, const Field& field) {
    ordered_json c;
    c["x"] = cell.x;
    c["y"] = cell.y;
    if (const Chip* chip = cell.GetChip()) {
        c["chipType"] = chip->chipType;
        c["id"] = chip->id;
        c["powerId"] = chip->powerId;
    } else {
        // An empty cell still has the key, as null, but no "id" or "powerId".
        c["chipType"] = nullptr;
    }
    // The kinds are told apart by cast; a block that is none of the three adds no "obstacle".
    if (const BlockInterface* block = cell.GetBlock()) {
        if (const auto* b = dynamic_cast<const Block*>(block))
            c["obstacle"] = {{"kind", "Block"}, {"level", b->level}};
        else if (dynamic_cast<const Weed*>(block))
            c["obstacle"] = {{"kind", "Weed"}};
        else if (dynamic_cast<const Branch*>(block))
            c["obstacle"] = {{"kind", "Branch"}};
    }
    if (const Jelly* jelly = cell.GetJelly()) c["jelly"] = jelly->level;
    ordered_json walls = ordered_json::array();
    // Each wall is reported once, by the cell before it: one between x = 2 and x = 3 is "right" on
    // cell 2 and is not listed on cell 3. The bounds test comes first, as the last column and row
    // have no neighbour to be walled from.
    if (cell.x + 1 < field.width && field.wallsV[cell.x][cell.y]) walls.push_back("right");
    if (cell.y + 1 < field.height && field.wallsH[cell.x][cell.y]) walls.push_back("up");
    if (!walls.empty()) c["walls"] = walls;
    return c;
}

}  // namespace

void DescribePlay(nlohmann::ordered_json& state) {
    // With no session the key is left out, while "cells" below is written even when it is empty.
    if (const SessionAssistant* s = SessionAssistant::main()) {
        ordered_json& j = state["session"];
        j["movesCount"] = s->movesCount();
        j["timeLeft"] = s->timeLeft();
        j["score"] = s->score();
        j["eventCount"] = s->eventCount;
        j["swapEvent"] = s->swapEvent();
        j["animate"] = s->animate();
        j["matching"] = s->matching();
        j["gravity"] = s->gravity();
        j["isPlaying"] = s->isPlaying();
        j["outOfLimit"] = s->outOfLimit();
        j["reachedTheTarget"] = s->reachedTheTarget();
        j["targetRoutineIsOver"] = s->targetRoutineIsOver();
        j["limitationRoutineIsOver"] = s->limitationRoutineIsOver();
        j["wait"] = s->wait();
        j["countOfEachTargetCount"] = s->countOfEachTargetCount();
        j["colorMask"] = s->colorMask();
    }
    ordered_json cells = ordered_json::array();
    if (const FieldAssistant* board = FieldAssistant::main(); board && board->field && board->slotFolder) {
        // Row by row from y = 0. Places without a slot are skipped, so a cell is known by its "x"
        // and "y" and not by its index.
        for (int y = 0; y < board->height(); ++y)
            for (int x = 0; x < board->width(); ++x)
                if (const Slot* cell = board->GetSlot(x, y)) cells.push_back(CellJson(*cell, *board->field));
    }
    state["cells"] = cells;
    if (const UIServer* ui = UIServer::main())
        state["page"] = {{"current", ui->currentPage}, {"previous", ui->previousPage}};
    if (const Shop* shop = Shop::Main) {
        ordered_json stock = ordered_json::array();
        for (const Item& item : shop->NumberItem) stock.push_back(item.CurrentNumber);
        state["shop"] = {{"balance", shop->YoutCurrentCoin}, {"play", shop->YourCoin}, {"stock", stock}};
    }
    state["boosters"] = {{"forceSwap", AnimationAssistant::main() && AnimationAssistant::main()->forceSwap()},
                         {"freeBombsBusy", BoosterFreeBombs::busy},
                         {"shakeBusy", BoosterShake::busy}};
}

bool PanelClipsRunning() { return CPanel::uiAnimation > 0 || (UIServer::main() && UIServer::main()->busy()); }

bool LevelOffersMore() {
    if (!UIServer::main() || PanelClipsRunning()) return false;
    const std::string& page = UIServer::main()->currentPage;
    return page == "NoMoreMoves" || page == "NoMoreTime";
}

// With no session the answer is no, so a game that has not got that far does not count as ended.
bool LevelEnded() {
    const SessionAssistant* s = SessionAssistant::main();
    if (!s || s->isPlaying() || PanelClipsRunning() || !UIServer::main()) return false;
    // The popup comes while the camera glides away; the board goes after it.
    if (FieldAssistant::main() && FieldAssistant::main()->slotFolder) return false;
    const std::string& page = UIServer::main()->currentPage;
    return page == "YouWin" || page == "LastYouWin" || page == "YouLose" || page == "LevelList";
}

namespace {

// std::to_string gives six decimals: 900 becomes "900.000000 s".
std::string SecondsText(double seconds) { return std::to_string(seconds) + " s"; }

class Play {
public:
    // A refused setup is kept as text, for Run to return as the outcome's error.
    explicit Play(const ScenarioSetup& setup) : setup_(setup), game_(setup.levels, setup.seed) {
        // Written so that NaN fails too; past these checks the frame counts fit their integers.
        const std::string longest = std::to_string(static_cast<int>(kLongestPlaySeconds));
        if (!(setup.limit > 0 && setup.limit <= kLongestPlaySeconds))
            setupError_ = "the play's limit must be above 0 and at most " + longest + " s";
        else if (setup.until == ScenarioSetup::Until::Seconds &&
                 !(setup.seconds >= 0 && setup.seconds <= kLongestPlaySeconds))
            setupError_ = "the play's length must be from 0 to " + longest + " s";
        else
            frameLimit_ = static_cast<uint64_t>(setup.limit * 60.0);
        // The default limit of 900 s is 54000 frames. A refused setup leaves 0 here, but Run
        // returns before any frame is played.
        game_.SetFrameLimit(frameLimit_);
    }

    ScenarioOutcome Run() {
        ScenarioOutcome out;
        // Set first, so that the report has its marks, if only an empty list, when the setup or
        // the start fails. Such a report has no "final".
        out.report["marks"] = ordered_json::array();
        if (!setupError_.empty()) {
            out.error = setupError_;
            return out;
        }
        if (!Start(out.error)) return out;
        // Taken after the start, so the seconds of Until::Seconds leave out the frames the start
        // took.
        startFrame_ = Frame();
        ScriptLimits limits;
        limits.lastFrame = frameLimit_;
        limits.text = SecondsText(setup_.limit);
        // Each step gives input for the coming frame, then the loop runs that frame.
        ScriptPlayer player(setup_.script, game_.scene(), game_.input(), limits, [this] { return State(); });
        while (player.Step()) RunFrame();
        out.report["marks"] = player.marks();
        // A failed script skips the stop condition but still reports the state it failed in.
        if (!player.error().empty()) {
            out.error = player.error();
            out.report["final"] = State();
            return out;
        }
        switch (setup_.until) {
            case ScenarioSetup::Until::End:
                if (!RunUntil([] { return LevelEnded(); }))
                    out.error = "the level did not end within " + SecondsText(setup_.limit);
                break;
            case ScenarioSetup::Until::Rest:
                if (!RunUntilRest(1.0)) out.error = "the board never came to rest";
                break;
            case ScenarioSetup::Until::Seconds: {
                // The script's own frames count towards the length. With 2.5 s from frame 100 the
                // end is frame 250, so a script done at frame 180 leaves 70 frames to run, and one
                // already past 250 leaves none.
                const uint64_t end = startFrame_ + static_cast<uint64_t>(std::llround(setup_.seconds * 60.0));
                while (Frame() < end && !OverLimit()) RunFrame();
                break;
            }
        }
        out.report["final"] = State();
        return out;
    }

private:
    uint64_t Frame() const { return game_.Frame(); }
    bool OverLimit() const { return game_.OverLimit(); }
    void RunFrame() { game_.RunFrame(); }
    // The condition is looked at once before each frame and before the limit, so one that holds on
    // the last allowed frame still succeeds.
    template <class F>
    bool RunUntil(F condition) {
        while (!condition()) {
            if (OverLimit()) return false;
            RunFrame();
        }
        return true;
    }
    // Counts restful looks in a row and starts again at one restless look. For 1.0 s `needed` is
    // 60, so the 61st look succeeds, with 60 frames run since the first.
    bool RunUntilRest(double seconds) {
        int quiet = 0;
        const int needed = static_cast<int>(seconds * 60.0);
        return RunUntil([&] {
            const bool rest = SessionAssistant::main() && SessionAssistant::main()->CanIWait();
            quiet = rest ? quiet + 1 : 0;
            return quiet > needed;
        });
    }
    // The level is chosen on the map and started from its popup, as a player would.
    bool Start(std::string& error) {
        // From the menu only one frame is run here and setup_.level is not used: the script picks
        // the level.
        if (!setup_.fromMenu) return game_.StartLevel(setup_.level, error);
        RunFrame();
        return true;
    }
    ordered_json State() {
        ordered_json state;
        state["frame"] = Frame();
        DescribePlay(state);
        ordered_json prefs = ordered_json::object();
        // Numbers stay numbers and text stays text in the report. `prefs` begins as an object so
        // that an empty store is written as {} and not null.
        game_.preferences().ForEach([&](const std::string& key, const std::variant<int, std::string>& value) {
            if (const int* i = std::get_if<int>(&value))
                prefs[key] = *i;
            else
                prefs[key] = std::get<std::string>(value);
        });
        state["preferences"] = prefs;
        ordered_json sounds = ordered_json::array();
        for (const auto& played : game_.backend().audio().recent())
            sounds.push_back({{"effect", played.effect}, {"frame", played.frame}});
        state["sounds"] = {{"total", game_.backend().audio().total()}, {"recent", sounds}};
        return state;
    }

    // A reference, not a copy: the setup must outlive the Play, as it does within RunScenario.
    const ScenarioSetup& setup_;
    HeadlessGame game_;
    uint64_t frameLimit_ = 0;
    uint64_t startFrame_ = 0;
    std::string setupError_;
};

}  // namespace

ScenarioOutcome RunScenario(const ScenarioSetup& setup) {
    Play play(setup);
    return play.Run();
}
