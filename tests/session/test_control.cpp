#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "session/AnimationAssistant.hpp"
#include "session/ControlAssistant.hpp"
#include "tests/common/BoardFixture.hpp"

using testing_support::PatternChips;

namespace {

// Presses and drags through the headless backend's input, as a player's would arrive.
class Control : public testing_support::BoardTest {
protected:
    // `zoom` is the camera's orthographic size: the larger, the smaller a cell on screen.
    void SetUpBoard(bool mobile, float zoom = 5) {
        backend().SetScreen(1080, 1920, mobile);
        RunFrame();
        engine::GameObject& eye = scene().CreateObject("Camera");
        eye.transform().SetPosition({0, 0, -10});
        camera = &eye.AddComponent<engine::Camera>();
        camera->orthographicSize = zoom;
        camera->SetScreenSize({1080, 1920});
        control = &scene().CreateObject("Control").AddComponent<ControlAssistant>();
        control->controlCamera = camera;
        Build(R"({"width": 4, "height": 4, "chip": )" + PatternChips(4, 4) + "}");
    }
    engine::Vector2 ScreenAt(int x, int y) { return camera->WorldToScreenPoint(SlotAt(x, y)->transform().position()); }
    // One cell on screen, measured between two neighbouring cells as they are drawn.
    float CellPixels() { return glm::length(ScreenAt(2, 1) - ScreenAt(1, 1)); }
    static engine::Vector2 Towards(float degrees, float pixels) {
        const float r = degrees * 3.14159265f / 180.0f;
        return {std::cos(r) * pixels, std::sin(r) * pixels};
    }
    // Presses on cell (1, 1), then drags by `offset` pixels one frame later.
    void PressAndDrag(engine::Vector2 offset) {
        const engine::Vector2 start = ScreenAt(1, 1);
        backend().MouseDown(start);
        RunFrame();
        backend().MouseMove(start + offset);
        RunFrame();
    }

    engine::Camera* camera = nullptr;
    ControlAssistant* control = nullptr;
};

struct DragCase {
    const char* name;
    float degrees;
    float cells;       // the drag's length, in cells on screen
    float zoom;        // the camera's size: how large the board is on screen
    int toX, toY;      // the neighbour swapped with, or -1 for no swap
};

class Drags : public Control, public testing::WithParamInterface<DragCase> {};

TEST_P(Drags, SwapTowardTheNeighbourWithin45Degrees) {
    const DragCase c = GetParam();
    SetUpBoard(false, c.zoom);
    Chip* pressed = ChipAt(1, 1);
    Chip* other = c.toX >= 0 ? ChipAt(c.toX, c.toY) : nullptr;
    PressAndDrag(Towards(c.degrees, c.cells * CellPixels()));
    if (!other) {
        EXPECT_EQ(session().animate(), 0) << "no swap";
        return;
    }
    EXPECT_EQ(session().animate(), 1) << "the swap starts while the button is still down";
    RunFrames(6);
    const engine::Vector3 home = SlotAt(c.toX, c.toY)->transform().position();
    EXPECT_GT(glm::length(other->transform().position() - home), 0.2f) << "the neighbour on that side moves";
    RunSeconds(0.6);
    // Pattern boards make no line, so the pieces swing back; the swing proves which pair moved.
    EXPECT_EQ(ChipAt(1, 1), pressed);
    EXPECT_EQ(audio().CountOf("SwapFailed"), 1u);
    EXPECT_EQ(control->pressedChip.get(), nullptr);
}

// A third of a cell, however large the board is drawn: a size of 5 shows a cell of 134 pixels
// on this screen, 9 (about a 12 x 12 board's fit) one of 75, 3 one of 224.
INSTANTIATE_TEST_SUITE_P(Table, Drags,
                         testing::Values(DragCase{"ShortDrag", 0, 0.3f, 5, -1, -1},
                                         DragCase{"Right", 0, 0.4f, 5, 2, 1},
                                         DragCase{"ThirtyDegreesIsRight", 30, 0.4f, 5, 2, 1},
                                         DragCase{"SixtyDegreesIsUp", 60, 0.4f, 5, 1, 2},
                                         DragCase{"Left", 180, 0.4f, 5, 0, 1},
                                         DragCase{"Down", 270, 0.4f, 5, 1, 0},
                                         DragCase{"ShortDragOnASmallCell", 0, 0.3f, 9, -1, -1},
                                         DragCase{"HalfASmallCell", 0, 0.5f, 9, 2, 1},
                                         DragCase{"ShortDragOnALargeCell", 90, 0.3f, 3, -1, -1},
                                         DragCase{"HalfALargeCell", 90, 0.5f, 3, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A flick: the pointer reaches the next cell and lifts within one frame.
class Flicks : public Control, public testing::WithParamInterface<bool> {};

TEST_P(Flicks, SwapWhenTheDragEndsInTheFrameItLifts) {
    const bool touch = GetParam();
    SetUpBoard(touch);
    const engine::Vector2 start = ScreenAt(1, 1), end = ScreenAt(2, 1);
    if (touch) {
        backend().TouchDown(start);
        RunFrame();
        backend().TouchMove(end);
        backend().TouchUp(end);
    } else {
        backend().MouseDown(start);
        RunFrame();
        backend().MouseMove(end);
        backend().MouseUp(end);
    }
    RunFrame();
    EXPECT_EQ(session().animate(), 1) << "the lift was judged as the end of a drag";
    EXPECT_EQ(control->pressedChip.get(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, Flicks, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Touch" : "Mouse"); });

TEST_F(Control, APressedPieceLeansTowardTheDragAndComesBackWhenLetGo) {
    SetUpBoard(false);
    Chip* chip = ChipAt(1, 1);
    const engine::Vector3 home = SlotAt(1, 1)->transform().position();
    const float cell = glm::length(SlotAt(2, 1)->transform().position() - home);  // in world units
    const size_t landings = audio().CountOf("ChipHit");
    PressAndDrag(Towards(90, 0.15f * CellPixels()));
    const engine::Vector3 small = chip->transform().position() - home;
    EXPECT_GT(small.y, 0.01f * cell) << "a few pixels up, toward the drag";
    EXPECT_NEAR(small.x, 0, 1e-4f);
    backend().MouseMove(ScreenAt(1, 1) + Towards(90, 0.3f * CellPixels()));
    RunFrame();
    const engine::Vector3 large = chip->transform().position() - home;
    EXPECT_GT(large.y, small.y) << "further with a longer drag";
    EXPECT_LT(large.y, 0.1f * cell) << "but never more than a nudge";
    RunFrames(3);
    EXPECT_EQ(session().gravity(), 0) << "the board stays at rest: the piece is not travelling";
    EXPECT_EQ(session().animate(), 0);

    backend().MouseUp(ScreenAt(1, 1) + Towards(90, 0.3f * CellPixels()));
    RunFrame();
    EXPECT_TRUE(engine::SamePosition(chip->transform().position(), home)) << "released without a swap";
    RunFrames(3);
    EXPECT_TRUE(engine::SamePosition(chip->transform().position(), home));
    EXPECT_EQ(audio().CountOf("ChipHit"), landings) << "it never fell back into its cell";
}

TEST_F(Control, TheLeanGivesWayToTheSwap) {
    SetUpBoard(false);
    Chip* chip = ChipAt(1, 1);
    PressAndDrag(Towards(0, 0.2f * CellPixels()));
    const float leaned = chip->transform().position().x - SlotAt(1, 1)->transform().position().x;
    ASSERT_GT(leaned, 0);
    backend().MouseMove(ScreenAt(2, 1));
    RunFrame();
    ASSERT_EQ(session().animate(), 1);
    RunSeconds(0.6);
    // The pieces swung back: the pressed one ends in its own cell, not a lean away from it.
    EXPECT_EQ(ChipAt(1, 1), chip);
    EXPECT_TRUE(engine::SamePosition(chip->transform().position(), SlotAt(1, 1)->transform().position()));
}

TEST_F(Control, AWidgetInFrontOfTheBoardTakesThePress) {
    SetUpBoard(false);
    engine::Canvas& canvas = scene().CreateObject("Canvas").AddComponent<engine::Canvas>();
    canvas.SetInput(&backend().input());
    engine::GameObject& plate = scene().CreateObject("Plate", &canvas.gameObject());
    auto& rect = plate.AddComponent<engine::RectTransform>();
    rect.SetAnchors({0, 0}, {1, 1});  // the whole screen
    auto& image = plate.AddComponent<engine::ImageGraphic>();
    RunFrame();
    PressAndDrag(Towards(0, 0.5f * CellPixels()));
    EXPECT_EQ(session().animate(), 0) << "the press was the plate's";
    backend().MouseUp(ScreenAt(2, 1));
    RunFrame();

    // A picture that lets presses through, or no picture at all, leaves the board its presses.
    image.raycastTarget = false;
    PressAndDrag(Towards(0, 0.5f * CellPixels()));
    EXPECT_GT(session().animate(), 0) << "the swap started";
}

TEST_F(Control, AKeptPressNeverSwapsALaterDrag) {
    SetUpBoard(false);
    // A tap on a piece that never passes the threshold, then a press off the board.
    backend().MouseDown(ScreenAt(1, 1));
    RunFrame();
    backend().MouseUp(ScreenAt(1, 1));
    RunFrame();
    EXPECT_EQ(control->pressedChip.get(), nullptr) << "a release forgets the press";
    backend().MouseDown({5, 5});
    RunFrame();
    backend().MouseMove({400, 5});
    RunFrame();
    EXPECT_EQ(session().animate(), 0);
}

TEST_F(Control, APieceDestroyedUnderTheFingerIsLetGo) {
    SetUpBoard(false);
    backend().MouseDown(ScreenAt(1, 1));
    RunFrame();
    ASSERT_NE(control->pressedChip.get(), nullptr);
    scene().Destroy(&ChipAt(1, 1)->gameObject());
    RunFrame();
    backend().MouseMove(ScreenAt(1, 1) + Towards(0, 200));
    RunFrame();
    EXPECT_EQ(session().animate(), 0);
}

TEST_F(Control, TouchesOnPhonesAndNothingWhilePaused) {
    SetUpBoard(true);
    ASSERT_TRUE(control->isMobilePlatform);
    scene().time().SetTimeScale(0);
    backend().TouchDown(ScreenAt(1, 1));
    RunFrame();
    backend().TouchMove(ScreenAt(1, 1) + Towards(0, 200));
    RunFrame();
    EXPECT_EQ(session().animate(), 0) << "a paused game takes no input";
    backend().TouchUp(ScreenAt(1, 1));
    RunFrame();

    scene().time().SetTimeScale(1);
    backend().TouchDown(ScreenAt(1, 1));
    RunFrame();
    EXPECT_EQ(control->GetChipFromTouch(), ChipAt(1, 1));
    backend().TouchMove(ScreenAt(1, 1) + Towards(0, 200));
    RunFrame();
    EXPECT_EQ(session().animate(), 1);
}

}  // namespace
