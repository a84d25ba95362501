/*
 * Runs moves of UI rectangles in a scene stepped at 60 frames a second and checks where each
 * rectangle stands and how often its callback ran. A test makes a rectangle, starts a move,
 * advances frames, then reads anchoredPosition and the counters the callbacks raised. The expected
 * values follow from the number of frames run.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/Tween.hpp"
#include "tests/platform/test_ui_fixture.hpp"

namespace {

using engine::Vector2;

class UiTweenTest : public ui_testing::UiTest {};

TEST_F(UiTweenTest, BackOutOvershootsThenSettlesExactlyAndCompletesOnce) {
    engine::RectTransform& popup = Widget("Popup", nullptr, {0, -400}, {600, 400});
    // Menus move while the game is paused.
    scene().time().SetTimeScale(0);
    int completed = 0;
    double completedAt = -1;
    engine::Tween::MoveAnchored(popup, {0, 0}, 0.3f, engine::Ease::OutBack, [&] {
        ++completed;
        completedAt = scene().time().realtimePrecise();
    });
    RunUntil([&] { return completed > 0; }, 60);
    RunFrames(30);
    EXPECT_EQ(completed, 1);
    // Game time stands still at scale 0, so the moment is read from the real clock. A move can
    // only end on a frame, hence the margin of one frame.
    EXPECT_NEAR(completedAt, 0.3, 1.0 / 60 + 1e-9);
    EXPECT_EQ(popup.anchoredPosition, Vector2(0, 0));
    // The tween is a component of the object it moves and must be gone once the move has ended.
    EXPECT_TRUE(popup.gameObject().GetComponents<engine::Tween>().empty());
    EndScene();
}

TEST_F(UiTweenTest, PassesTheTargetOnTheWay) {
    engine::RectTransform& popup = Widget("Popup", nullptr, {0, -400}, {600, 400});
    engine::Tween::MoveAnchored(popup, {0, 0}, 0.3f);
    float highest = -1000;
    for (int i = 0; i < 20; ++i) {
        RunFrame();
        highest = std::max(highest, popup.anchoredPosition.y);
    }
    // The back-out ease peaks about 10 % of the travel past the target.
    EXPECT_GT(highest, 30);
    // 400 units of travel put the peak near y = 40.
    EXPECT_LT(highest, 50);
    EXPECT_EQ(popup.anchoredPosition, Vector2(0, 0));
    EXPECT_GT(engine::Evaluate(engine::Ease::OutBack, 0.6f), 1.0f);
    EXPECT_EQ(engine::Evaluate(engine::Ease::OutBack, 1.0f), 1.0f);
}

TEST_F(UiTweenTest, StopLeavesTheRectangleAndSkipsTheCallback) {
    engine::RectTransform& a = Widget("A", nullptr, {0, 0}, {10, 10});
    int completed = 0;
    engine::Tween& tween = engine::Tween::MoveAnchored(a, {100, 0}, 0.5f, engine::Ease::Linear, [&] { ++completed; });
    // 15 frames are 0.25 s, half the move; one frame more would add 3.3 units and miss the margin
    // of 2.
    RunFrames(15);
    const Vector2 halfway = a.anchoredPosition;
    EXPECT_NEAR(halfway.x, 50, 2);
    tween.Stop();
    RunSeconds(1);
    EXPECT_EQ(a.anchoredPosition, halfway);
    EXPECT_EQ(completed, 0);

    // A new tween on a rectangle replaces the one running: only the last completes.
    int first = 0, second = 0;
    engine::Tween::MoveAnchored(a, {0, 0}, 0.5f, engine::Ease::Linear, [&] { ++first; });
    RunFrames(5);
    engine::Tween::MoveAnchored(a, {0, 300}, 0.2f, engine::Ease::Linear, [&] { ++second; });
    RunSeconds(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(a.anchoredPosition, Vector2(0, 300));

    // Hiding the object ends its move where it is.
    int hidden = 0;
    engine::Tween::MoveAnchored(a, {0, 0}, 0.5f, engine::Ease::Linear, [&] { ++hidden; });
    RunFrames(3);
    a.gameObject().SetActive(false);
    const Vector2 at = a.anchoredPosition;
    RunSeconds(1);
    // Showing the object again must not resume the move.
    a.gameObject().SetActive(true);
    RunSeconds(1);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(a.anchoredPosition, at);
    EndScene();
}

}  // namespace
