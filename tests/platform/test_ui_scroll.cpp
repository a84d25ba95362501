/*
 * Checks how a scroll view moves its content by dragging, gliding, springing back and the wheel.
 * The fixture builds a vertical view and records each reported position; the last test builds a
 * horizontal one. Tests drag over several frames, release, and run frames until the motion ends,
 * since the speed at the release comes from the movement before it. The offset grows as the
 * content goes up, while the normalized position falls from 1 at the top to 0 at the bottom.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Input.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/ScrollRect.hpp"
#include "tests/platform/test_ui_fixture.hpp"

namespace {

using engine::Vector2;

// A 600 x 800 view in the middle of the screen over a column 2000 tall whose
// top starts at the view's top: the content can go up by 1200.
class UiScrollTest : public ui_testing::UiTest {
protected:
    UiScrollTest() {
        engine::RectTransform& view = Widget("View", nullptr, {540, 960}, {600, 800});
        view.clipsChildren = true;
        engine::RectTransform& c = Widget("Content", &view.gameObject(), {0, 0}, {0, 2000});
        // Anchored along the view's top edge with the pivot at its own top, the content has offset
        // 0 at the start of the list. The width of 0 means as wide as the view.
        c.SetAnchors({0, 1}, {1, 1});
        c.pivot = {0.5f, 1};
        scroll = &view.gameObject().AddComponent<engine::ScrollRect>();
        scroll->content = engine::Ref<engine::RectTransform>(&c);
        scroll->onValueChanged.AddListener([this](Vector2 n) { positions.push_back(n); });
        content = &c;
    }

    // Drags from y0 to y1 in equal steps, one per frame, and keeps holding.
    void Drag(float y0, float y1, int steps) {
        backend().MouseDown({540, y0});
        RunFrame();
        for (int i = 1; i <= steps; ++i) {
            // Each position is worked out from the start, not from the last one, so the final step
            // lands on y1 without added rounding.
            backend().MouseMove({540, y0 + (y1 - y0) * i / steps});
            RunFrame();
        }
    }
    void Release(float y) {
        backend().MouseUp({540, y});
        RunFrame();
    }
    // How far the content has moved up. The range at rest is 0 to 1200, which is 2000 - 800.
    float y() const { return content->anchoredPosition.y; }

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::vector<Vector2> positions;
};

TEST_F(UiScrollTest, AFlingGlidesOnWithDecayingVelocity) {
    scene().time().SetTimeScale(0);  // real time drives the view, as in a paused game
    Drag(700, 1000, 6);
    // The whole 300 must arrive: no part of the drag is lost before scrolling starts.
    EXPECT_NEAR(y(), 300, 1e-3) << "the content follows the finger";
    Release(1000);
    const float released = y();
    const float v0 = scroll->velocity().y;
    EXPECT_GT(v0, 1000) << "about 50 px a frame";
    std::vector<float> speeds;
    for (int i = 0; i < 20; ++i) {
        RunFrame();
        speeds.push_back(scroll->velocity().y);
    }
    EXPECT_GT(y(), released + 100);
    // Every frame must be strictly slower than the one before, so the glide has to outlast these
    // 20 frames.
    for (size_t i = 1; i < speeds.size(); ++i) EXPECT_LT(speeds[i], speeds[i - 1]) << "frame " << i;
    // The speed has to become exactly 0, not just small, or the view would never count as resting.
    // The limit is 600 frames.
    EXPECT_TRUE(RunUntil([&] { return scroll->velocity().y == 0; }, 60 * 10));
    const float rest = y();
    RunFrames(10);
    EXPECT_EQ(y(), rest);
    EXPECT_LE(y(), 1200);
    ASSERT_FALSE(positions.empty());
    // Resting at 300, for example, gives 1 - 300 / 1200 = 0.75.
    EXPECT_NEAR(positions.back().y, 1 - rest / 1200, 1e-4);
    EndScene();
}

TEST_F(UiScrollTest, PulledPastAnEdgeItResistsAndSpringsBack) {
    Drag(1000, 600, 4);  // pulls the top of the content down into the view
    const float pulled = y();
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -400) << "past the edge the content lags the finger";
    // The range starts at 0, so below it the offset is itself the overshoot.
    EXPECT_NEAR(scroll->Overshoot().y, pulled, 1e-3);
    Release(600);
    EXPECT_TRUE(RunUntil([&] { return scroll->Overshoot().y == 0; }, 90)) << "back within 1.5 s";
    EXPECT_NEAR(y(), 0, 1e-3);
    EXPECT_EQ(scroll->velocity(), Vector2(0, 0));
    const size_t changes = positions.size();
    RunFrames(10);
    // A view at rest must not keep reporting the same position.
    EXPECT_EQ(positions.size(), changes) << "at rest it stays still";
    EXPECT_NEAR(positions.back().y, 1, 1e-6) << "the top end";
    EndScene();
}

TEST_F(UiScrollTest, AHardFlingComesToRestAtTheFarEnd) {
    // 750 units in three frames leave the content 450 short of the end and moving at about 250 a
    // frame, enough to run past it.
    Drag(600, 1350, 3);
    Release(1350);
    float furthest = 0;
    EXPECT_TRUE(RunUntil([&] {
        furthest = std::max(furthest, y());
        // Both must hold, because content that has stopped beyond the end still has to come back.
        return scroll->velocity().y == 0 && scroll->Overshoot().y == 0;
    }, 60 * 10));
    EXPECT_GT(furthest, 1200) << "the glide carries it past the end";
    EXPECT_NEAR(y(), 1200, 1e-3);
    EXPECT_NEAR(scroll->normalizedPosition().y, 0, 1e-6);

    // Clamped: the content never leaves its range, not even while dragged.
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    // The content is already at the far end, so all 500 units of this drag would push it out.
    Drag(700, 1200, 5);
    EXPECT_NEAR(y(), 1200, 1e-3);
    Release(1200);
    RunFrames(30);
    EXPECT_NEAR(y(), 1200, 1e-3);
    EndScene();
}

TEST_F(UiScrollTest, TheWheelStepsAndStopsAtTheEnds) {
    scroll->scrollSensitivity = 100;
    backend().Queue([](engine::Input& in) {
        in.SetMousePosition({540, 960});
        in.AddScroll({0, -3});  // towards the player: further down the list
    });
    RunFrame();
    // Three notches of 100 units each, applied in full within the frame.
    EXPECT_EQ(y(), 300);
    // The pointer stays where the last step put it. Twenty notches ask for 2000 units up, and only
    // 300 are left.
    backend().Queue([](engine::Input& in) { in.AddScroll({0, 20}); });
    RunFrame();
    EXPECT_EQ(y(), 0);
    // Outside the view the wheel does nothing.
    backend().Queue([](engine::Input& in) {
        in.SetMousePosition({20, 20});
        in.AddScroll({0, -3});
    });
    RunFrames(2);
    EXPECT_EQ(y(), 0);
}

TEST_F(UiScrollTest, DraggingFromAnItemScrollsInsteadOfClicking) {
    engine::RectTransform& item = Widget("Item", &content->gameObject(), {300, 0}, {500, 200});
    item.SetAnchors({0, 1}, {0, 1});
    item.anchoredPosition = {300, -260};  // screen y 1000 in the view
    auto& button = item.gameObject().AddComponent<engine::Button>();
    int clicks = 0;
    button.AddListener([&] { ++clicks; });

    Tap({540, 1000});
    EXPECT_EQ(clicks, 1) << "a tap on the item clicks it";
    Drag(1000, 1100, 4);
    EXPECT_FALSE(button.isPressed()) << "a drag ends the press";
    Release(1100);
    // A click that came late from the abandoned press would show up in these frames.
    RunFrames(2);
    EXPECT_EQ(clicks, 1);
    EXPECT_GT(y(), 90);
    // Items scrolled out of the view are clipped away and take no presses.
    scroll->StopMovement();
    scroll->SetNormalizedPosition({0, 0});
    RunFrame();
    EXPECT_NEAR(y(), 1200, 1e-3);
    // The item has moved up with the content by 1200, far above the view's top edge at 1360.
    Tap({540, 1000 + 1200});
    EXPECT_EQ(clicks, 1);
    EndScene();
}

}  // namespace

namespace {

class UiHorizontalScrollTest : public ui_testing::UiTest {};

TEST_F(UiHorizontalScrollTest, ARowScrollsBetweenItsLeftAndRightEnds) {
    engine::RectTransform& view = Widget("View", nullptr, {540, 960}, {600, 300});
    view.clipsChildren = true;
    engine::RectTransform& content = Widget("Content", &view.gameObject(), {0, 0}, {2000, 0});
    content.SetAnchors({0, 0}, {0, 1});
    // The pivot on the left edge makes x 0 the start of the row. The far end is at 600 - 2000 =
    // -1400.
    content.pivot = {0, 0.5f};
    auto& scroll = view.gameObject().AddComponent<engine::ScrollRect>();
    scroll.horizontal = true;
    scroll.vertical = false;
    scroll.content = engine::Ref<engine::RectTransform>(&content);

    backend().MouseDown({700, 960});
    RunFrame();
    for (int i = 1; i <= 4; ++i) {
        backend().MouseMove({700.0f - 100 * i, 960 + 30.0f * i});  // the cross axis is ignored
        RunFrame();
    }
    // Four steps of 100 to the left; the 120 units upwards leave y at exactly 0.
    EXPECT_NEAR(content.anchoredPosition.x, -400, 1e-3);
    EXPECT_EQ(content.anchoredPosition.y, 0);
    backend().MouseUp({300, 1080});
    RunFrame();
    EXPECT_TRUE(RunUntil([&] { return scroll.velocity().x == 0 && scroll.Overshoot().x == 0; }, 60 * 10));
    EXPECT_LT(content.anchoredPosition.x, -400) << "it glided on to the left";
    EXPECT_GE(content.anchoredPosition.x, -1400 - 1e-3f);

    // A plain wheel turns a row: towards the player is further along it.
    scroll.scrollSensitivity = 1000;
    // Five notches of 1000 are more than the whole range, so the row stops at its end wherever the
    // glide left it.
    backend().Queue([](engine::Input& in) {
        in.SetMousePosition({540, 960});
        in.AddScroll({0, -5});
    });
    RunFrame();
    EXPECT_NEAR(content.anchoredPosition.x, -1400, 1e-3) << "as far as the right end";
    // Along a row the far end is 1, whereas down a column it is 0.
    EXPECT_NEAR(scroll.normalizedPosition().x, 1, 1e-5);
}

}  // namespace
