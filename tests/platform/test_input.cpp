/*
 * Drives the backend with simulated mouse, key and touch events and checks what the input object
 * reports. Events are sent first, RunFrame then makes them visible, and the expectations read the
 * state of that frame. Running another frame without new events shows which states were one-frame
 * edges and which persist.
 */
#include <gtest/gtest.h>

#include "platform/Input.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

class InputTest : public testing_support::SceneTest {
protected:
    // Read-only view: a test changes input state through the backend's event calls, not through
    // this reference.
    const engine::Input& input() { return backend().input(); }
};

TEST_F(InputTest, ButtonAndKeyEdgesLastOneFrame) {
    backend().MouseDown({10, 20});
    backend().KeyDown(engine::Key::Escape);
    RunFrame();
    EXPECT_TRUE(input().GetMouseButtonDown(engine::MouseButton::Left));
    EXPECT_TRUE(input().GetMouseButton(engine::MouseButton::Left));
    EXPECT_EQ(input().mousePosition(), engine::Vector2(10, 20));
    EXPECT_TRUE(input().GetKeyDown(engine::Key::Escape));
    // No new event precedes this frame, so the edges must clear while the held button and key stay
    // reported.
    RunFrame();
    EXPECT_FALSE(input().GetMouseButtonDown(engine::MouseButton::Left)) << "down is an edge";
    EXPECT_TRUE(input().GetMouseButton(engine::MouseButton::Left));
    EXPECT_FALSE(input().GetKeyDown(engine::Key::Escape));
    EXPECT_TRUE(input().GetKey(engine::Key::Escape));

    backend().MouseUp({12, 20});
    backend().KeyUp(engine::Key::Escape);
    RunFrame();
    EXPECT_TRUE(input().GetMouseButtonUp(engine::MouseButton::Left));
    EXPECT_FALSE(input().GetMouseButton(engine::MouseButton::Left));
    EXPECT_TRUE(input().GetKeyUp(engine::Key::Escape));
    RunFrame();
    EXPECT_FALSE(input().GetMouseButtonUp(engine::MouseButton::Left));
    EXPECT_FALSE(input().GetKeyUp(engine::Key::Escape));
}

TEST_F(InputTest, TouchesGoThroughTheirPhases) {
    backend().TouchDown({100, 100});
    RunFrame();
    // ASSERT rather than EXPECT, so an empty touch list ends the test before GetTouch(0) indexes
    // into it.
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, engine::TouchPhase::Began);
    RunFrame();
    EXPECT_EQ(input().GetTouch(0).phase, engine::TouchPhase::Stationary);
    backend().TouchMove({130, 100});
    RunFrame();
    EXPECT_EQ(input().GetTouch(0).phase, engine::TouchPhase::Moved);
    EXPECT_EQ(input().GetTouch(0).position, engine::Vector2(130, 100));
    backend().TouchUp({140, 100});
    RunFrame();
    ASSERT_EQ(input().touchCount(), 1) << "a lifted finger is seen in the frame it was lifted";
    EXPECT_EQ(input().GetTouch(0).phase, engine::TouchPhase::Ended);
    RunFrame();
    EXPECT_EQ(input().touchCount(), 0);

    // Down and up within one frame still shows the touch for that frame.
    backend().TouchDown({5, 5}, 3);
    // Finger id 3 differs from index 0, which shows that GetTouch takes a position in the list and
    // not a finger id.
    backend().TouchUp({5, 5}, 3);
    RunFrame();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).fingerId, 3);
}

}  // namespace
