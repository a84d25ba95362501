/*
 * Owns the scene and headless backend under a test and steps them frame by frame. The constructor
 * seeds the random numbers and hooks the log and the scheduler; the destructor ends the scene
 * while the hooks still work, so errors from teardown count too. Error logs not collected with
 * TakeErrors then fail the test.
 */
#include "tests/common/SceneFixture.hpp"

#include <stdexcept>
#include <utility>

#include "platform/GameObject.hpp"
#include "platform/Random.hpp"
#include "platform/Services.hpp"

namespace testing_support {

SceneTest::SceneTest() : SceneTest(nullptr) {}

SceneTest::SceneTest(std::function<void(const engine::LogEntry&)> alsoLog) {
    engine::Random::Seed(kSeed);
    engine::Log::Clear();
    engine::Log::SetSink([this, alsoLog = std::move(alsoLog)](const engine::LogEntry& e) {
        if (e.level == engine::LogLevel::Error) errors_.push_back(e.category + ": " + e.message);
        if (alsoLog) alsoLog(e);
    });
    engine::Scheduler::SetFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
    scene_ = std::make_unique<engine::Scene>();
}

SceneTest::~SceneTest() {
    EndScene();
    engine::Scheduler::SetFailureHandler(nullptr);
    engine::Log::ResetSink();
    for (const std::string& e : errors_) ADD_FAILURE() << "unexpected error log: " << e;
}

// Runs before the destructors, so the scene ends while a derived fixture's members still live. The
// later call finds no scene and returns.
void SceneTest::TearDown() { EndScene(); }

void SceneTest::EndScene() {
    if (!scene_) return;
    // Stopped first, while every object is still there: a routine's locals
    // undo what they hold before any OnDisable/OnDestroy runs.
    std::vector<engine::GameObject*> objects(scene_->roots().begin(), scene_->roots().end());
    // Children are appended during the loop, which so walks the whole tree: A, its child B, then
    // B's child C. It goes by index because an insert can move the storage.
    for (size_t i = 0; i < objects.size(); ++i)
        objects.insert(objects.end(), objects[i]->children().begin(), objects[i]->children().end());
    std::vector<engine::Ref<engine::Component>> components;
    for (engine::GameObject* o : objects)
        for (const auto& c : o->components()) components.emplace_back(c.get());
    // The refs are weak: if stopping one routine destroys a later component, its ref gives null
    // and is skipped.
    for (const auto& ref : components)
        if (engine::Component* c = ref.get()) c->StopAllRoutines();
    scene_.reset();
}

void SceneTest::NewScene() {
    EndScene();
    scene_ = std::make_unique<engine::Scene>();
}

void SceneTest::RunFrame() { scene_->RunFrame(backend_); }

void SceneTest::RunFrames(int count) {
    for (int i = 0; i < count; ++i) RunFrame();
}

void SceneTest::RunSeconds(double seconds) {
    // The small slack keeps a rounding error in the clock from costing an extra frame.
    const double end = scene_->time().realtimePrecise() + seconds - 1e-9;
    while (scene_->time().realtimePrecise() < end) RunFrame();
}

bool SceneTest::RunUntil(const std::function<bool()>& condition, int frameLimit) {
    for (int i = 0; i < frameLimit; ++i) {
        if (condition()) return true;
        RunFrame();
    }
    // The last frame may have made it true, so a limit of 0 still checks once.
    if (condition()) return true;
    ADD_FAILURE() << "condition still false after " << frameLimit << " frames";
    return false;
}

void Require(bool ok, const std::string& what) {
    if (ok) return;
    ADD_FAILURE() << what;
    // A recorded failure alone would let the test run on; the throw ends it.
    throw std::runtime_error(what);
}

// The object belongs to the current scene, so a test that calls NewScene must add it again.
// Preferences are held by address and must outlive the scene.
engine::Services& SceneTest::AddServices(engine::Preferences& preferences) {
    engine::Services& services = scene().CreateObject("Services").AddComponent<engine::Services>();
    services.preferences = &preferences;
    services.audio = &backend().audio();
    services.input = &backend().input();
    backend().audio().SetClock(&scene().time());
    return services;
}

std::vector<std::string> SceneTest::TakeErrors() { return std::exchange(errors_, {}); }

}  // namespace testing_support
