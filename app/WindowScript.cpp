#include "app/WindowScript.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "board/FieldAssistant.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/LevelMap.hpp"
#include "menus/UIServer.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Preferences.hpp"
#include "platform/Scene.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "session/ControlAssistant.hpp"
#include "session/SessionAssistant.hpp"
#include "sim/Scenario.hpp"
#include "sim/SwapFinder.hpp"

using nlohmann::ordered_json;
using Kind = engine::SdlBackend::InputEvent::Kind;

namespace {

constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
// The longest a `play` command may take: fifteen minutes of frames.
constexpr int kPlayFrames = 15 * 60 * 60;

engine::Vector2 FromReference(const engine::SdlBackend& backend, float x, float y) {
    return {x * static_cast<float>(backend.pixelWidth()) / kReferenceWidth,
            y * static_cast<float>(backend.pixelHeight()) / kReferenceHeight};
}

std::optional<engine::Vector2> CellPoint(int x, int y) {
    const FieldAssistant* board = FieldAssistant::main;
    const engine::Camera* camera = ControlAssistant::main && ControlAssistant::main->controlCamera
                                       ? ControlAssistant::main->controlCamera.get()
                                       : engine::Camera::main;
    if (!board || !camera || x < 0 || y < 0 || x >= board->width() || y >= board->height()) return std::nullopt;
    return camera->WorldToScreenPoint(board->SlotPosition(x, y));
}

bool AtRest() { return SessionAssistant::main && SessionAssistant::main->CanIWait(); }

engine::Key KeyNamed(const std::string& name) {
    return name == "escape" ? engine::Key::Escape : name == "f1" ? engine::Key::F1 : engine::Key::F3;
}


}  // namespace

WindowScript::WindowScript(ScenarioScript script, engine::SdlBackend& backend, const engine::Preferences& preferences)
    : script_(std::move(script)), backend_(backend), preferences_(preferences) {
    report_["marks"] = ordered_json::array();
}

void WindowScript::Fail(const ScenarioCommand& c, const std::string& what) {
    if (error_.empty()) error_ = "script line " + std::to_string(c.line) + ": " + what;
}

void WindowScript::PushSwap(const ScenarioCommand& c, int x, int y, Side side, std::deque<Step>& into) {
    const int tx = x + Utils::SideOffsetX(side), ty = y + Utils::SideOffsetY(side);
    // Points are taken as each frame comes, through the camera as it stands then.
    auto at = [this, c](int cx, int cy, Kind kind) {
        return Step{[this, c, cx, cy, kind](engine::Scene&, std::deque<Step>&) {
            if (const auto point = CellPoint(cx, cy))
                backend_.PushPointer(kind, *point);
            else
                Fail(c, "cell " + std::to_string(cx) + " " + std::to_string(cy) + " is outside the board");
            return Outcome::Done;
        }};
    };
    into.push_back(at(x, y, Kind::PointerDown));
    into.push_back(at(tx, ty, Kind::PointerMove));
    into.push_back(at(tx, ty, Kind::PointerUp));
}

void WindowScript::Expand(const ScenarioCommand& c) {
    using K = ScenarioCommand::Kind;
    auto pointer = [this, c](Kind kind) {
        return [this, c, kind](engine::Scene&, std::deque<Step>&) {
            std::optional<engine::Vector2> point;
            if (c.screen) point = FromReference(backend_, c.x, c.y);
            else if (c.hasPoint) point = CellPoint(static_cast<int>(c.x), static_cast<int>(c.y));
            if (!point && c.hasPoint) {
                Fail(c, "cell " + std::to_string(static_cast<int>(c.x)) + " " + std::to_string(static_cast<int>(c.y)) +
                            " is outside the board");
                return Outcome::Done;
            }
            backend_.PushPointer(kind, point.value_or(backend_.input().mousePosition()));
            return Outcome::Done;
        };
    };
    switch (c.kind) {
        case K::Press: Add(pointer(Kind::PointerDown)); break;
        case K::Move: Add(pointer(Kind::PointerMove)); break;
        case K::Release: Add(pointer(Kind::PointerUp)); break;
        case K::Swap: PushSwap(c, static_cast<int>(c.x), static_cast<int>(c.y), c.side, steps_); break;
        case K::Click: {
            // A tap at the middle of the object's rectangle: whatever is in front there takes it.
            auto point = std::make_shared<engine::Vector2>();
            Add([this, c, point](engine::Scene& scene, std::deque<Step>&) {
                engine::GameObject* object = scene.Find(c.text);
                const engine::RectTransform* rect = object ? object->GetComponent<engine::RectTransform>() : nullptr;
                if (!object || !object->activeInHierarchy()) {
                    Fail(c, "no shown object named '" + c.text + "'");
                } else if (!rect) {
                    Fail(c, "'" + c.text + "' has no place on the screen to tap");
                } else {
                    *point = rect->screenRect().center();
                    backend_.PushPointer(Kind::PointerMove, *point);
                    backend_.PushPointer(Kind::PointerDown, *point);
                }
                return Outcome::Done;
            });
            Add([this, point](engine::Scene&, std::deque<Step>&) {
                backend_.PushPointer(Kind::PointerUp, *point);
                return Outcome::Done;
            });
            break;
        }
        case K::Key:
            for (const bool down : {true, false})
                Add([this, c, down](engine::Scene&, std::deque<Step>&) {
                    backend_.PushKey(KeyNamed(c.text), down);
                    return Outcome::Done;
                });
            break;
        case K::WaitFrames:
        case K::WaitSeconds: {
            // One step that counts its frames down: a long wait costs no memory, and the
            // window's frame limit can stop it.
            auto left = std::make_shared<int>(WaitFrames(c));
            Add([left](engine::Scene&, std::deque<Step>&) {
                if (*left <= 0) return Outcome::Instant;
                return --*left > 0 ? Outcome::Again : Outcome::Done;
            });
            break;
        }
        case K::Rest:
            Add([](engine::Scene&, std::deque<Step>&) { return AtRest() ? Outcome::Instant : Outcome::Again; });
            break;
        case K::Mark:
            Add([this, c](engine::Scene& scene, std::deque<Step>&) {
                report_["marks"].push_back({{"name", c.text}, {"frame", scene.time().frameCount()}, {"state", State(scene)}});
                return Outcome::Instant;
            });
            break;
        case K::Screenshot:
            // Of the frame drawn next; the command takes that frame.
            Add([this, c](engine::Scene&, std::deque<Step>&) {
                pendingShot_ = c.text;
                backend_.RequestScreenshot(c.text);
                return Outcome::Done;
            });
            break;
        case K::Play: {
            auto frames = std::make_shared<int>(0);
            auto made = std::make_shared<int>(0);
            auto quiet = std::make_shared<int>(0);
            Add([this, c, frames, made, quiet](engine::Scene& scene, std::deque<Step>& before) {
                if (LevelEnded() || LevelOffersMore() || (c.frames > 0 && *made >= c.frames)) return Outcome::Instant;
                if (++*frames > kPlayFrames) {
                    Fail(c, "the level did not end within fifteen minutes");
                    return Outcome::Done;
                }
                *quiet = AtRest() ? *quiet + 1 : 0;
                const auto swap = *quiet > kSimplePlayerRestFrames && FieldAssistant::main
                                      ? FindLineSwap(*FieldAssistant::main)
                                      : std::nullopt;
                if (!swap) return Outcome::Again;  // still moving, or the board shuffles itself
                // The press goes now; the drag and the release in the next frames, then this again.
                PushSwap(c, swap->x, swap->y, swap->side, before);
                ++*made;
                *quiet = 0;
                Step press = before.front();
                before.pop_front();
                press.run(scene, before);
                return Outcome::Again;
            });
            break;
        }
    }
}

void WindowScript::BeforeFrame(engine::Scene& scene) {
    // Steps that take no frame (marks, a rest already reached) run on until one does.
    while (!done()) {
        while (steps_.empty() && next_ < script_.commands.size()) Expand(script_.commands[next_++]);
        if (steps_.empty()) {
            done_ = true;
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        std::deque<Step> before;
        const Outcome outcome = step.run(scene, before);
        if (outcome == Outcome::Again) steps_.push_front(std::move(step));
        for (auto it = before.rbegin(); it != before.rend(); ++it) steps_.push_front(std::move(*it));
        if (outcome != Outcome::Instant) return;
    }
}

void WindowScript::AfterFrame() {
    if (pendingShot_.empty()) return;
    if (!backend_.screenshotWritten() && error_.empty()) error_ = "the screenshot " + pendingShot_ + " was not written";
    pendingShot_.clear();
}

ordered_json WindowScript::State(const engine::Scene& scene) const {
    ordered_json state;
    state["frame"] = scene.time().frameCount();
    DescribePlay(state);
    // Saved progress of every level on the map.
    ordered_json progress = ordered_json::object();
    for (const auto& [number, button] : LevelButton::all) {
        (void)button;
        for (const char* key : {"Complete_", "Best_Score_"}) {
            const std::string name = key + std::to_string(number);
            if (preferences_.HasKey(name)) progress[name] = preferences_.GetInt(name);
        }
    }
    state["progress"] = progress;
    // The map as it was last shown: each level's lock and the stars its button displays.
    ordered_json map = ordered_json::array();
    for (const auto& [number, button] : LevelButton::all) {
        ordered_json level = {{"level", number}, {"locked", button->IsLocked()}};
        const auto* stars = button->gameObject().GetComponentInChildren<ScoreStarFromMemory>(true);
        const engine::ImageGraphic* image = stars ? stars->image.get() : nullptr;
        level["stars"] = image && image->isActiveAndEnabled() ? ordered_json(image->picture) : ordered_json(nullptr);
        map.push_back(level);
    }
    state["map"] = map;
    // The payment screens: which overlays are up, and the texts shown on them by object name.
    for (const engine::GameObject* root : scene.roots()) {
        if (root->name() != "PaymentUI") continue;
        ordered_json shown = ordered_json::array(), texts = ordered_json::object();
        std::function<void(const engine::GameObject&)> walk = [&](const engine::GameObject& o) {
            if (!o.activeInHierarchy()) return;
            if (const auto* t = o.GetComponent<engine::Text>(); t && !texts.contains(o.name())) texts[o.name()] = t->text;
            for (const engine::GameObject* child : o.children()) walk(*child);
        };
        for (const engine::GameObject* overlay : root->children())
            if (overlay->activeSelf()) {
                shown.push_back(overlay->name());
                walk(*overlay);
            }
        state["payment"] = {{"shown", shown}, {"texts", texts}};
    }
    return state;
}

InputRecorder::InputRecorder(engine::SdlBackend& backend, uint32_t seed) : backend_(backend), seed_(seed) {
    backend_.SetInputListener([this](const engine::SdlBackend::InputEvent& e) {
        ScenarioCommand c;
        c.screen = c.hasPoint = true;
        // Tenths of a reference pixel are finer than any press needs; a point far off a tiny
        // window is kept within what the parser takes back.
        const float far = static_cast<float>(ScenarioLimits::farthestPoint);
        c.x = std::clamp(std::round(e.point.x * kReferenceWidth / static_cast<float>(backend_.pixelWidth()) * 10) / 10, -far, far);
        c.y = std::clamp(std::round(e.point.y * kReferenceHeight / static_cast<float>(backend_.pixelHeight()) * 10) / 10, -far, far);
        switch (e.kind) {
            case Kind::PointerDown:
                pendingMove_.reset();
                pressed_ = true;
                c.kind = ScenarioCommand::Kind::Press;
                Add(c);
                break;
            case Kind::PointerMove:
                // Only drags matter to the game; one move a frame is enough.
                c.kind = ScenarioCommand::Kind::Move;
                if (pressed_) pendingMove_ = c;
                break;
            case Kind::PointerUp:
                // A drag and its release in one frame: the release is where the drag ended.
                pendingMove_.reset();
                pressed_ = false;
                c.kind = ScenarioCommand::Kind::Release;
                Add(c);
                break;
            case Kind::KeyDown:
                if (e.key != engine::Key::Escape && e.key != engine::Key::F1) break;
                c = ScenarioCommand{};
                c.kind = ScenarioCommand::Kind::Key;
                c.text = e.key == engine::Key::Escape ? "escape" : "f1";
                Add(c);
                break;
            case Kind::KeyUp: break;
        }
    });
}

InputRecorder::~InputRecorder() { backend_.SetInputListener(nullptr); }

void InputRecorder::EndFrame() {
    if (pendingMove_) Add(*std::exchange(pendingMove_, std::nullopt));
    ++frame_;
}

// Played back, each command runs a frame of its own after the frame that starts the
// game; the frames between are waits.
void InputRecorder::WaitUntil(ScenarioScript& script, int64_t frame, int64_t last) {
    // In waits the parser takes back: a day at most each.
    for (int64_t left = frame - last - 1; left > 0; left -= ScenarioLimits::longestWaitFrames) {
        ScenarioCommand wait;
        wait.kind = ScenarioCommand::Kind::WaitFrames;
        wait.frames = static_cast<int>(std::min<int64_t>(left, ScenarioLimits::longestWaitFrames));
        script.commands.push_back(wait);
    }
}

void InputRecorder::Add(const ScenarioCommand& c) {
    const int64_t frame = static_cast<int64_t>(frame_);
    WaitUntil(script_, frame, lastFrame_);
    lastFrame_ = std::max(frame, lastFrame_ + 1);
    script_.commands.push_back(c);
}

std::string InputRecorder::Script() const {
    // The frames after the last input, so that a replay ends where the window closed.
    ScenarioScript script = script_;
    WaitUntil(script, static_cast<int64_t>(frame_), lastFrame_);
    return "# recorded by tessaroo --seed " + std::to_string(seed_) + "\n# replay: tessaroo run --menu --seed " +
           std::to_string(seed_) + " --until 0s --script THIS_FILE\n" + script.Write();
}
