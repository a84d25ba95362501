#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/headless/HeadlessBackend.hpp"

namespace engine {
class Preferences;
class Services;
}  // namespace engine

namespace testing_support {

// A fresh scene per test with a fixed seed and a fixed frame time. Routine
// failures and error logs fail the test unless it expects them.
// Ends the test at a failed step of a helper (by an exception, which gtest
// reports): a fatal assertion inside a helper would only leave the helper.
void Require(bool ok, const std::string& what);

class SceneTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSeed = 20261223;

    SceneTest();
    // Also hands every log line to alsoLog (a fixture that keeps lines of its own).
    explicit SceneTest(std::function<void(const engine::LogEntry&)> alsoLog);
    ~SceneTest() override;
    void TearDown() override;

    engine::Scene& scene() { return *scene_; }

    // Stops every routine of every component, then destroys the scene; later
    // calls do nothing. Runs in TearDown (before the fixture's own members go)
    // and, if still needed, in the destructor. A test body whose locals are
    // written by routines as they stop (a local's destructor in a routine's
    // frame) calls it before it returns: gtest destroys the body's locals
    // before any fixture hook runs.
    void EndScene();
    // Ends the scene, if any, and begins a new one on the same backend: the game started again.
    void NewScene();
    bool HasScene() const { return scene_ != nullptr; }
    engine::HeadlessBackend& backend() { return backend_; }

    void RunFrame();
    void RunFrames(int count);
    void RunSeconds(double seconds);
    // Runs frames until the condition holds (checked before each frame); fails
    // the test and returns false after frameLimit frames instead of hanging.
    bool RunUntil(const std::function<bool()>& condition, int frameLimit = 60 * 60);

    // Error-level log lines seen since the test began (they fail the test unless taken here).
    std::vector<std::string> TakeErrors();

    // The scene's platform services on the headless backend (its sounds and
    // input) and the given store, which must outlive the scene.
    engine::Services& AddServices(engine::Preferences& preferences);

private:
    engine::HeadlessBackend backend_;
    std::unique_ptr<engine::Scene> scene_;
    std::vector<std::string> errors_;
};

}  // namespace testing_support
