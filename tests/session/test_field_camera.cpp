/*
 * Exercises a camera that glides between a menu pose at (0, 7, -10) and a board pose at (0, 0,
 * -10), and a background that scales with the camera's size. The fixture builds the services and
 * the board assistant; a test then sets a board size, adds the camera and calls ShowField or
 * HideField. Those calls start routines, so the final pose can be read only after frames have run,
 * which is what RunGlides is for. The helpers reach the camera through FieldCamera::main(), so one
 * must be alive when they are called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "board/FieldAssistant.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Services.hpp"
#include "session/BackgroundScaler.hpp"
#include "session/FieldCamera.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

// Services with the headless screen, a board model of a given size (no
// cells: the camera reads only the size) and the field camera.
class FieldCameraTest : public testing_support::SceneTest {
protected:
    FieldCameraTest() {
        auto& services = scene().CreateObject("Services").AddComponent<engine::Services>();
        services.input = &backend().input();
        board = &scene().CreateObject("Field").AddComponent<FieldAssistant>();
    }

    // Replaces the board of an earlier call. Until the first call the fixture makes no board, and
    // the test of showing without one relies on that.
    void SetBoard(int width, int height) {
        board->field = std::make_unique<Field>(width, height);
    }
    FieldCamera& AddCamera() {
        camObject = &scene().CreateObject("Camera");
        return camObject->AddComponent<FieldCamera>();
    }
    // Dereferences main(), which is null once the camera object has been destroyed, so neither
    // this nor pose() may be called after that.
    engine::Camera& cam() { return *FieldCamera::main()->camera(); }
    engine::Vector3 pose() { return FieldCamera::main()->transform().position(); }
    // Frames until no glide is left.
    int RunGlides() {
        int frames = 0;
        // The limit of 600 frames, 10 s at 60 frames a second, keeps a glide that never ends from
        // hanging the test; the pose checks after it then fail.
        while (FieldCamera::main()->routineCount() > 0 && frames < 600) {
            RunFrame();
            ++frames;
        }
        return frames;
    }

    FieldAssistant* board = nullptr;
    // The object made by the latest AddCamera call, kept so that a test can destroy the camera
    // during a glide.
    engine::GameObject* camObject = nullptr;
};

TEST_F(FieldCameraTest, StartsAtTheMenuPoseOnItsOwnCamera) {
    engine::GameObject& o = scene().CreateObject("Camera");
    auto& existing = o.AddComponent<engine::Camera>();
    // Differs from the menu size, so the 2 expected below can only come from FieldCamera taking
    // over this camera.
    existing.orthographicSize = 9;
    auto& fc = o.AddComponent<FieldCamera>();
    EXPECT_EQ(FieldCamera::main(), &fc);
    EXPECT_EQ(fc.camera(), &existing);
    EXPECT_EQ(o.GetComponents<engine::Camera>().size(), 1u);
    EXPECT_TRUE(engine::SamePosition(o.transform().position(), {0, 7, -10}));
    EXPECT_FLOAT_EQ(existing.orthographicSize, 2);

    AddCamera();
    EXPECT_NE(FieldCamera::main()->camera(), nullptr) << "a camera is added where none is";
}

TEST_F(FieldCameraTest, FitsTheWholeBoardOnTheScreen) {
    struct Case {
        int width, height, screenW, screenH;
        float size;
    };
    // The sizes agree with the larger of height x 0.45 and width x 0.37 x screenH / screenW. For
    // 9x9 on 1080x1920 that is 4.05 against 9 x 0.37 x 1.778 = 5.92; for 5x12 it is 5.4 against
    // 3.29; for 9x9 in landscape it is 4.05 against 1.87.
    const Case table[] = {
        {9, 9, 1080, 1920, 5.92f},   // the width decides on a tall screen
        {5, 12, 1080, 1920, 5.4f},   // a narrow tall board: its height decides
        {9, 9, 1920, 1080, 4.05f},   // landscape
    };
    AddCamera();
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " on " << c.screenW << "x" << c.screenH);
        SetBoard(c.width, c.height);
        backend().SetScreen(c.screenW, c.screenH, true);
        RunFrame();
        FieldCamera::main()->ShowField();
        RunGlides();
        EXPECT_NEAR(cam().orthographicSize, c.size, 1e-4);
        EXPECT_TRUE(engine::SamePosition(pose(), {0, 0, -10}));
        // Gliding back gives the next row the same starting pose, and shows that the menu size
        // does not depend on the board or the screen.
        FieldCamera::main()->HideField();
        RunGlides();
        EXPECT_TRUE(engine::SamePosition(pose(), {0, 7, -10}));
        EXPECT_FLOAT_EQ(cam().orthographicSize, 2);
    }
}

// About 0.8 s, slow at both ends and fast in the middle, and a paused game does not hold it.
TEST_F(FieldCameraTest, TheGlideIsEasedAndRunsOnRealTime) {
    SetBoard(9, 9);
    AddCamera();
    for (float speed : {1.0f, 0.0f}) {
        SCOPED_TRACE(speed);
        scene().time().SetTimeScale(speed);
        RunFrame();
        std::vector<float> progress;
        FieldCamera::main()->ShowField();
        while (FieldCamera::main()->routineCount() > 0 && progress.size() < 600) {
            // Share of the way covered: 0 at the menu height of 7, 1 at the board height of 0.
            progress.push_back((7 - pose().y) / 7);
            RunFrame();
        }
        // 0.8 s is 48 frames, and the tolerance lets through 46 to 50. At time scale 0 the count
        // must be the same.
        EXPECT_NEAR(progress.size() / 60.0, 0.8, 0.04);
        std::vector<float> steps;
        for (size_t i = 1; i < progress.size(); ++i) steps.push_back(progress[i] - progress[i - 1]);
        ASSERT_GT(steps.size(), 10u);
        for (float s : steps) EXPECT_GE(s, 0) << "never backwards";
        const float fastest = *std::max_element(steps.begin(), steps.end());
        // About 0.055 of the way in one frame. A glide at constant speed would cover 1/48, about
        // 0.021, in each frame and fail here.
        EXPECT_NEAR(fastest, 3.3 / 60, 0.01) << "fastest in the middle";
        EXPECT_LT(steps.front(), fastest / 4) << "eased in";
        EXPECT_TRUE(engine::SamePosition(pose(), {0, 0, -10})) << "ends on the board pose exactly";
        FieldCamera::main()->HideField();
        RunGlides();
    }
}

TEST_F(FieldCameraTest, AGlideStartedDuringAnotherWinsAtTheEnd) {
    SetBoard(9, 9);
    AddCamera();
    FieldCamera::main()->ShowField();
    // Half of the 0.8 s glide, so the camera is well between the two poses when the second glide
    // begins.
    RunSeconds(0.4);
    const engine::Vector3 midway = pose();
    const size_t showing = FieldCamera::main()->routineCount();
    ASSERT_GT(showing, 0u);
    FieldCamera::main()->HideField();
    EXPECT_GT(FieldCamera::main()->routineCount(), showing) << "the first glide goes on beside the second";
    RunFrame();
    EXPECT_GT(pose().y, 0) << "starts from where the camera was";
    EXPECT_LT(pose().y, 7);
    EXPECT_GT(midway.y, 0);
    // The first glide has about 0.4 s left and the second a full 0.8 s, so the second writes the
    // pose last and its end values stand.
    RunGlides();
    EXPECT_TRUE(engine::SamePosition(pose(), {0, 7, -10}));
    EXPECT_FLOAT_EQ(cam().orthographicSize, 2);
}

TEST_F(FieldCameraTest, ASceneMayAuthorTheMenuSize) {
    SetBoard(9, 9);
    // The component is added before its menu size is set. Holding creation open until EndCreation
    // lets the value 3 count for the starting size as well as for later glides back.
    scene().BeginCreation();
    FieldCamera& fc = AddCamera();
    fc.defaultFOV = 3;
    scene().EndCreation();
    EXPECT_FLOAT_EQ(cam().orthographicSize, 3);
    fc.ShowField();
    RunGlides();
    fc.HideField();
    RunGlides();
    EXPECT_FLOAT_EQ(cam().orthographicSize, 3);
}

// The session awaits the glide back before it removes the board.
class HideWaiter : public engine::Component {
public:
    bool done = false;
    engine::Routine Wait() {
        // main() is looked up once, when the wait begins. If the camera is destroyed during the
        // wait, this await still has to resume, or done would stay false.
        co_await FieldCamera::main()->HideFieldRoutine();
        done = true;
    }
};

TEST_F(FieldCameraTest, AnotherComponentCanAwaitTheGlideBack) {
    SetBoard(9, 9);
    AddCamera().ShowField();
    RunGlides();
    auto& waiter = scene().CreateObject("Session").AddComponent<HideWaiter>();
    waiter.StartRoutine(waiter.Wait());
    ASSERT_TRUE(RunUntil([&] { return waiter.done; }, 120));
    EXPECT_TRUE(engine::SamePosition(pose(), {0, 7, -10}));

    // The camera going away mid-glide ends the glide; the waiter goes on.
    FieldCamera::main()->ShowField();
    RunGlides();
    waiter.done = false;
    waiter.StartRoutine(waiter.Wait());
    RunSeconds(0.3);
    scene().Destroy(camObject);
    RunFrame();
    EXPECT_EQ(FieldCamera::main(), nullptr);
    // About 0.5 s, or 30 frames, of the glide was left, so finishing within 5 frames shows that
    // the destruction released the waiter and not the passing of time.
    ASSERT_TRUE(RunUntil([&] { return waiter.done; }, 5));
}

TEST_F(FieldCameraTest, ShowingWithoutABoardLeavesTheCameraWhereItIs) {
    AddCamera();
    FieldCamera::main()->ShowField();
    EXPECT_EQ(TakeErrors().size(), 1u);
    // One second, longer than a whole glide, so a glide started by mistake would have moved the
    // camera by now.
    RunFrames(60);
    EXPECT_TRUE(engine::SamePosition(pose(), {0, 7, -10}));
    EXPECT_FLOAT_EQ(cam().orthographicSize, 2);
}

// --- Background ----------------------------------------------------------------

TEST_F(FieldCameraTest, TheBackgroundFollowsTheCameraSizeAboveItsFloor) {
    AddCamera();
    auto& bg = scene().CreateObject("Background").AddComponent<BackgroundScaler>();
    bg.targetCamera = &cam();
    // The scale is the larger of 5 and the camera size, times 0.2: size 8 gives 1.6, while 3 and 0
    // are raised to 5 and give 1.
    const std::pair<float, float> table[] = {{3, 1}, {5, 1}, {8, 1.6f}, {0, 1}};
    for (auto [size, scale] : table) {
        cam().orthographicSize = size;
        RunFrame();
        EXPECT_NEAR(bg.transform().localScale().x, scale, 1e-5) << size;
        EXPECT_EQ(bg.transform().localScale(), engine::Vector3(bg.transform().localScale().x)) << "uniform";
    }
}

TEST_F(FieldCameraTest, TheBackgroundKeepsUpWithAGlideInTheSameFrame) {
    SetBoard(12, 12);  // size 7.9: above the background's floor
    AddCamera();
    auto& bg = scene().CreateObject("Background").AddComponent<BackgroundScaler>();
    bg.targetCamera = &cam();
    RunFrame();
    FieldCamera::main()->ShowField();
    int frames = 0;
    while (FieldCamera::main()->routineCount() > 0 && frames++ < 120) {
        RunFrame();
        // Both values are read after the same frame, so a background that used the camera size of
        // the frame before would fail while the size is changing above 5.
        EXPECT_FLOAT_EQ(bg.transform().localScale().x, std::max(5.0f, cam().orthographicSize) * 0.2f);
    }
    // A size of 7.9 gives a scale near 1.58. Without this check the loop could pass with the scale
    // resting at its floor of 1 throughout.
    EXPECT_GT(bg.transform().localScale().x, 1.5f);
}

TEST_F(FieldCameraTest, ABackgroundWithoutACameraKeepsItsScale) {
    auto& bg = scene().CreateObject("Background").AddComponent<BackgroundScaler>();
    bg.transform().SetLocalScale({2, 2, 2});
    RunFrames(3);
    EXPECT_EQ(bg.transform().localScale(), engine::Vector3(2));
}

}  // namespace
