#include "sim/Scenario.hpp"

#include <cmath>
#include <memory>
#include <string>

#include "board/Chip.hpp"
#include "board/FieldAssistant.hpp"
#include "board/Slot.hpp"
#include "content/GameScene.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/PageButton.hpp"
#include "menus/Shop.hpp"
#include "menus/UIServer.hpp"
#include "pieces/Block.hpp"
#include "pieces/Boosters.hpp"
#include "pieces/Branch.hpp"
#include "pieces/Jelly.hpp"
#include "pieces/Weed.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Button.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/ControlAssistant.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/SwapFinder.hpp"

using nlohmann::ordered_json;

namespace {

ordered_json CellJson(const Slot& cell, const Field& field) {
    ordered_json c;
    c["x"] = cell.x;
    c["y"] = cell.y;
    if (const Chip* chip = cell.GetChip()) {
        c["chipType"] = chip->chipType;
        c["id"] = chip->id;
        c["powerId"] = chip->powerId;
    } else {
        c["chipType"] = nullptr;
    }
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
    if (cell.x + 1 < field.width && field.wallsV[cell.x][cell.y]) walls.push_back("right");
    if (cell.y + 1 < field.height && field.wallsH[cell.x][cell.y]) walls.push_back("up");
    if (!walls.empty()) c["walls"] = walls;
    return c;
}

}  // namespace

void DescribePlay(nlohmann::ordered_json& state) {
    if (const SessionAssistant* s = SessionAssistant::main) {
        ordered_json& j = state["session"];
        j["movesCount"] = s->movesCount;
        j["timeLeft"] = s->timeLeft;
        j["score"] = s->score;
        j["eventCount"] = s->eventCount;
        j["swapEvent"] = s->swapEvent;
        j["animate"] = s->animate();
        j["matching"] = s->matching();
        j["gravity"] = s->gravity();
        j["isPlaying"] = s->isPlaying;
        j["outOfLimit"] = s->outOfLimit;
        j["reachedTheTarget"] = s->reachedTheTarget;
        j["targetRoutineIsOver"] = s->targetRoutineIsOver;
        j["limitationRoutineIsOver"] = s->limitationRoutineIsOver;
        j["wait"] = s->wait;
        j["countOfEachTargetCount"] = s->countOfEachTargetCount;
        j["colorMask"] = s->colorMask;
    }
    ordered_json cells = ordered_json::array();
    if (const FieldAssistant* board = FieldAssistant::main; board && board->field && board->slotFolder) {
        for (int y = 0; y < board->height(); ++y)
            for (int x = 0; x < board->width(); ++x)
                if (const Slot* cell = board->GetSlot(x, y)) cells.push_back(CellJson(*cell, *board->field));
    }
    state["cells"] = cells;
    if (const UIServer* ui = UIServer::main)
        state["page"] = {{"current", ui->currentPage}, {"previous", ui->previousPage}};
    if (const Shop* shop = Shop::Main) {
        ordered_json stock = ordered_json::array();
        for (const Item& item : shop->NumberItem) stock.push_back(item.CurrentNumber);
        state["shop"] = {{"balance", shop->YoutCurrentCoin}, {"play", shop->YourCoin}, {"stock", stock}};
    }
    state["boosters"] = {{"forceSwap", AnimationAssistant::main && AnimationAssistant::main->forceSwap},
                         {"freeBombsBusy", BoosterFreeBombs::busy},
                         {"shakeBusy", BoosterShake::busy}};
}

bool PanelClipsRunning() { return CPanel::uiAnimation > 0 || (UIServer::main && UIServer::main->busy()); }

bool LevelOffersMore() {
    if (!UIServer::main || PanelClipsRunning()) return false;
    const std::string& page = UIServer::main->currentPage;
    return page == "NoMoreMoves" || page == "NoMoreTime";
}

bool LevelEnded() {
    const SessionAssistant* s = SessionAssistant::main;
    if (!s || s->isPlaying || PanelClipsRunning() || !UIServer::main) return false;
    // The popup comes while the camera glides away; the board goes after it.
    if (FieldAssistant::main && FieldAssistant::main->slotFolder) return false;
    const std::string& page = UIServer::main->currentPage;
    return page == "YouWin" || page == "LastYouWin" || page == "YouLose" || page == "LevelList";
}

namespace {

class Play {
public:
    explicit Play(const ScenarioSetup& setup) : setup_(setup) {
        engine::Random::Seed(setup.seed);
        scene_ = std::make_unique<engine::Scene>();
        engine::Services& services = scene_->CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &preferences_;
        services.audio = &backend_.audio();
        services.input = &backend_.input();
        backend_.audio().SetClock(&scene_->time());
        BuildGameScene(*scene_, setup.levels);
        // Written so that NaN fails too; past these checks the frame counts fit their integers.
        const std::string longest = std::to_string(static_cast<int>(kLongestPlaySeconds));
        if (!(setup.limit > 0 && setup.limit <= kLongestPlaySeconds))
            setupError_ = "the play's limit must be above 0 and at most " + longest + " s";
        else if (setup.until == ScenarioSetup::Until::Seconds &&
                 !(setup.seconds >= 0 && setup.seconds <= kLongestPlaySeconds))
            setupError_ = "the play's length must be from 0 to " + longest + " s";
        else
            frameLimit_ = static_cast<uint64_t>(setup.limit * 60.0);
    }
    ~Play() {
        scene_.reset();
    }

    ScenarioOutcome Run() {
        ScenarioOutcome out;
        out.report["marks"] = ordered_json::array();
        if (!setupError_.empty()) {
            out.error = setupError_;
            return out;
        }
        if (!Start(out.error)) return out;
        startFrame_ = Frame();
        for (const ScenarioCommand& c : setup_.script.commands) {
            if (!Do(c, out)) {
                out.report["final"] = State();
                return out;
            }
        }
        switch (setup_.until) {
            case ScenarioSetup::Until::End:
                if (!RunUntil([this] { return LevelEnded(); }))
                    out.error = "the level did not end within " + std::to_string(setup_.limit) + " s";
                break;
            case ScenarioSetup::Until::Rest:
                if (!RunUntilRest(1.0)) out.error = "the board never came to rest";
                break;
            case ScenarioSetup::Until::Seconds: {
                const uint64_t end = startFrame_ + static_cast<uint64_t>(std::llround(setup_.seconds * 60.0));
                while (Frame() < end && !OverLimit()) RunFrame();
                break;
            }
        }
        out.report["final"] = State();
        return out;
    }

private:
    uint64_t Frame() const { return scene_->time().frameCount(); }
    bool OverLimit() const { return Frame() > frameLimit_; }
    void RunFrame() { scene_->RunFrame(backend_); }
    template <class F>
    bool RunUntil(F condition) {
        while (!condition()) {
            if (OverLimit()) return false;
            RunFrame();
        }
        return true;
    }
    bool RunUntilRest(double seconds) {
        int quiet = 0;
        const int needed = static_cast<int>(seconds * 60.0);
        return RunUntil([&] {
            const bool rest = SessionAssistant::main && SessionAssistant::main->CanIWait();
            quiet = rest ? quiet + 1 : 0;
            return quiet > needed;
        });
    }
    // The simple player: the first line-making swap each time the board rests, until the level
    // ends, offers more moves or time, or `swaps` are made (0: no count); with no such swap, the
    // board's own shuffle is waited for.
    bool PlayToEnd(int swaps) {
        for (int made = 0; !LevelEnded() && !LevelOffersMore() && (swaps == 0 || made < swaps);) {
            // Between a swap and its matches the board rests for a frame: a player waits a little longer.
            int quiet = 0;
            if (OverLimit() || !RunUntil([&] {
                    quiet = SessionAssistant::main->CanIWait() ? quiet + 1 : 0;
                    return LevelEnded() || LevelOffersMore() || quiet > kSimplePlayerRestFrames;
                }))
                return false;
            if (LevelEnded() || LevelOffersMore()) break;
            const FieldAssistant* board = FieldAssistant::main;
            const auto swap = board ? FindLineSwap(*board) : std::nullopt;
            if (!swap) {
                RunFrame();
                continue;
            }
            ScenarioCommand c;
            c.kind = ScenarioCommand::Kind::Swap;
            c.x = static_cast<float>(swap->x);
            c.y = static_cast<float>(swap->y);
            c.side = swap->side;
            ScenarioOutcome ignored;
            Do(c, ignored);
            ++made;
        }
        return true;
    }
    // The level is chosen on the map and started from its popup, as a player would.
    bool Start(std::string& error) {
        RunFrame();
        if (setup_.fromMenu) return true;
        auto it = LevelButton::all.find(setup_.level);
        if (it == LevelButton::all.end()) {
            error = "no level " + std::to_string(setup_.level) + " in the level set (it has " +
                    std::to_string(LevelButton::all.size()) + ")";
            return false;
        }
        if (!RunUntil([this] { return !PanelClipsRunning(); })) return Fail(error, "the menus never settled");
        it->second->LoadLevel();
        if (!RunUntil([this] { return !PanelClipsRunning(); })) return Fail(error, "the level popup never settled");
        StarLevelButton* start = scene_->FindObjectOfType<StarLevelButton>();
        if (!start) return Fail(error, "the level popup has no start button");
        start->OnClick();
        // The camera glides in for about 0.8 s; presses aim at the board once it is there.
        RunFrames(60);
        return true;
    }
    bool Fail(std::string& error, const char* what) {
        error = what;
        return false;
    }
    void RunFrames(int n) {
        for (int i = 0; i < n && !OverLimit(); ++i) RunFrame();
    }

    engine::Vector2 Point(const ScenarioCommand& c) const {
        if (c.screen) return {c.x, c.y};
        return CellPoint(static_cast<int>(c.x), static_cast<int>(c.y));
    }
    engine::Vector2 CellPoint(int x, int y) const {
        const FieldAssistant* board = FieldAssistant::main;
        const engine::Camera* camera =
            ControlAssistant::main && ControlAssistant::main->controlCamera ? ControlAssistant::main->controlCamera.get()
                                                                            : engine::Camera::main;
        if (!board || !camera) return {-1, -1};
        return camera->WorldToScreenPoint(board->SlotPosition(x, y));
    }
    bool CellExists(const ScenarioCommand& c, ScenarioOutcome& out) {
        if (c.screen) return true;
        const FieldAssistant* board = FieldAssistant::main;
        const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
        if (board && x >= 0 && y >= 0 && x < board->width() && y < board->height()) return true;
        out.error = "script line " + std::to_string(c.line) + ": cell " + std::to_string(x) + " " +
                    std::to_string(y) + " is outside the board";
        return false;
    }

    bool Do(const ScenarioCommand& c, ScenarioOutcome& out) {
        using Kind = ScenarioCommand::Kind;
        switch (c.kind) {
            case Kind::Press:
                if (!CellExists(c, out)) return false;
                pointer_ = Point(c);
                backend_.MouseDown(pointer_);
                RunFrame();
                break;
            case Kind::Move:
                if (!CellExists(c, out)) return false;
                pointer_ = Point(c);
                backend_.MouseMove(pointer_);
                RunFrame();
                break;
            case Kind::Release:
                if (c.hasPoint) {
                    if (!CellExists(c, out)) return false;
                    pointer_ = Point(c);
                }
                backend_.MouseUp(pointer_);
                RunFrame();
                break;
            case Kind::Swap: {
                if (!CellExists(c, out)) return false;
                const int x = static_cast<int>(c.x), y = static_cast<int>(c.y);
                pointer_ = CellPoint(x, y);
                backend_.MouseDown(pointer_);
                RunFrame();
                pointer_ = CellPoint(x + Utils::SideOffsetX(c.side), y + Utils::SideOffsetY(c.side));
                backend_.MouseMove(pointer_);
                RunFrame();
                backend_.MouseUp(pointer_);
                RunFrame();
                break;
            }
            case Kind::Click: {
                engine::GameObject* object = scene_->Find(c.text);
                bool taken = false;
                if (object) {
                    if (auto* button = object->GetComponent<engine::Button>())
                        taken = button->Click();
                    else if (auto* page = object->GetComponent<PageButton>())
                        taken = page->OnClick();
                }
                if (!object) {
                    out.error = "script line " + std::to_string(c.line) + ": no shown object named '" + c.text + "'";
                    return false;
                }
                (void)taken;  // a tap the game drops (during a panel clip) is part of the play
                RunFrame();
                break;
            }
            case Kind::Key: {
                const engine::Key key = c.text == "escape" ? engine::Key::Escape
                                        : c.text == "f1"   ? engine::Key::F1
                                                           : engine::Key::F3;
                backend_.KeyDown(key);
                RunFrame();
                backend_.KeyUp(key);
                RunFrame();
                break;
            }
            case Kind::WaitFrames:
            case Kind::WaitSeconds: RunFrames(WaitFrames(c)); break;
            case Kind::Rest:
                if (!RunUntilRest(0.0)) {
                    out.error = "script line " + std::to_string(c.line) + ": the board never came to rest";
                    return false;
                }
                break;
            case Kind::Mark:
                out.report["marks"].push_back({{"name", c.text}, {"frame", Frame()}, {"state", State()}});
                break;
            case Kind::Screenshot: break;  // a window's command: there is no picture here
            case Kind::Play:
                if (!PlayToEnd(c.frames)) {
                    out.error = "script line " + std::to_string(c.line) + ": the level did not end within " +
                                std::to_string(setup_.limit) + " s";
                    return false;
                }
                break;
        }
        if (OverLimit()) {
            out.error = "script line " + std::to_string(c.line) + ": the play ran past its limit of " +
                        std::to_string(setup_.limit) + " s";
            return false;
        }
        return true;
    }

    ordered_json State() {
        ordered_json state;
        state["frame"] = Frame();
        DescribePlay(state);
        ordered_json prefs = ordered_json::object();
        preferences_.ForEach([&](const std::string& key, const std::variant<int, std::string>& value) {
            if (const int* i = std::get_if<int>(&value))
                prefs[key] = *i;
            else
                prefs[key] = std::get<std::string>(value);
        });
        state["preferences"] = prefs;
        ordered_json sounds = ordered_json::array();
        for (const auto& played : backend_.audio().recent())
            sounds.push_back({{"effect", played.effect}, {"frame", played.frame}});
        state["sounds"] = {{"total", backend_.audio().total()}, {"recent", sounds}};
        return state;
    }

    const ScenarioSetup& setup_;
    engine::HeadlessBackend backend_;
    engine::MemoryPreferences preferences_;
    std::unique_ptr<engine::Scene> scene_;
    engine::Vector2 pointer_{0.0f};
    uint64_t frameLimit_ = 0;
    uint64_t startFrame_ = 0;
    std::string setupError_;
};

}  // namespace

ScenarioOutcome RunScenario(const ScenarioSetup& setup) {
    Play play(setup);
    return play.Run();
}
