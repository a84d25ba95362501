#include "app/WindowScript.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "menus/LevelButton.hpp"
#include "menus/LevelMap.hpp"
#include "platform/GameObject.hpp"
#include "platform/Preferences.hpp"
#include "platform/Scene.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "sim/Scenario.hpp"

using nlohmann::ordered_json;
using Kind = engine::SdlBackend::InputEvent::Kind;

namespace {

constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;
// The longest a `play` command may take: fifteen minutes of frames.
constexpr uint64_t kPlayFrames = 15 * 60 * 60;

ScriptLimits WindowLimits() {
    ScriptLimits limits;
    limits.playFrames = kPlayFrames;
    limits.text = "fifteen minutes";
    return limits;
}

}  // namespace

void WindowInput::Press(engine::Vector2 at) { backend_.PushPointer(Kind::PointerDown, at); }
void WindowInput::Move(engine::Vector2 to) { backend_.PushPointer(Kind::PointerMove, to); }
void WindowInput::Release(engine::Vector2 at) { backend_.PushPointer(Kind::PointerUp, at); }
void WindowInput::Key(engine::Key key, bool down) { backend_.PushKey(key, down); }
engine::Vector2 WindowInput::Pointer() const { return backend_.input().mousePosition(); }

engine::Vector2 WindowInput::FromReference(engine::Vector2 point) const {
    return {point.x * static_cast<float>(backend_.pixelWidth()) / kReferenceWidth,
            point.y * static_cast<float>(backend_.pixelHeight()) / kReferenceHeight};
}

// A tap at the middle of the object's rectangle, released there a frame later.
ScriptRoutine WindowInput::Click(engine::Ref<engine::GameObject> object, std::string& error) {
    const auto* rect = object ? object->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) {
        error = "'" + (object ? object->name() : std::string()) + "' has no place on the screen to tap";
        co_return;
    }
    const engine::Vector2 point = rect->screenRect().center();
    backend_.PushPointer(Kind::PointerMove, point);
    backend_.PushPointer(Kind::PointerDown, point);
    co_await ScriptRoutine::NextFrame();
    backend_.PushPointer(Kind::PointerUp, point);
    co_await ScriptRoutine::NextFrame();
}

// Of the frame drawn next; the command takes that frame.
ScriptRoutine WindowInput::Screenshot(std::string file, std::string& error) {
    backend_.RequestScreenshot(file);
    co_await ScriptRoutine::NextFrame();
    if (!backend_.screenshotWritten()) error = "the screenshot " + file + " was not written";
}

WindowScript::WindowScript(ScenarioScript script, engine::Scene& scene, engine::SdlBackend& backend,
                           const engine::Preferences& preferences)
    : scene_(scene),
      preferences_(preferences),
      input_(backend),
      player_(std::move(script), scene, input_, WindowLimits(), [this] { return State(); }) {}

ordered_json WindowScript::Report() const {
    ordered_json report;
    report["marks"] = player_.marks();
    return report;
}

ordered_json WindowScript::State() const {
    const engine::Scene& scene = scene_;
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
