/*
 * Checks which widget a press reaches and what buttons, sliders and toggles do with it. Some tests
 * ask the ray cast directly; the others queue mouse or touch input in the headless backend and run
 * frames, which deliver it to the widgets. Listeners write to local variables that the checks then
 * read. Tests whose listeners capture locals by reference end the scene while those locals still
 * exist.
 */
#include <gtest/gtest.h>
#include <ostream>

#include <string>
#include <vector>

#include "platform/ui/Button.hpp"
#include "platform/ui/Slider.hpp"
#include "platform/ui/Toggle.hpp"
#include "tests/platform/test_ui_fixture.hpp"

namespace {

using engine::GameObject;
using engine::Vector2;

class UiPointerTest : public ui_testing::UiTest {};

// Comparing names instead of pointers makes the expected order, and any failure, readable.
std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
    std::vector<std::string> out;
    for (const GameObject* o : objects) out.push_back(o->name());
    return out;
}

TEST_F(UiPointerTest, RayCastListsNearestFirst) {
    auto& panel = Widget("Panel", nullptr, {540, 960}, {800, 800});
    // Its centre is 400 units in from the panel's corner at (140, 560), which is (540, 960), so it
    // lies right beneath "Over".
    Widget("Under", &panel.gameObject(), {400, 400}, {200, 200});
    Widget("Over", nullptr, {540, 960}, {200, 200});
    // A label over everything takes no presses; a hidden widget is not there.
    auto& label = Widget("Label", nullptr, {540, 960}, {200, 200});
    label.gameObject().AddComponent<engine::Text>();
    label.GetComponent<engine::ImageGraphic>()->raycastTarget = false;
    Widget("Hidden", nullptr, {540, 960}, {200, 200}).gameObject().SetActive(false);
    // A canvas made later but ordered lower is drawn under the first one.
    engine::Canvas& back = MakeCanvas("Back", -1);
    Widget("Backdrop", &back.gameObject(), {540, 960}, {1080, 1920});

    // The list is the drawing order reversed: a later sibling comes before an earlier one, a child
    // before its parent, and the higher canvas before the lower.
    EXPECT_EQ(Names(engine::RaycastAll(scene(), {540, 960})),
              (std::vector<std::string>{"Over", "Under", "Panel", "Backdrop"}));
    // The point is inside the panel, which starts at x 140, but left of the two small widgets,
    // which start at 440.
    EXPECT_EQ(Names(engine::RaycastAll(scene(), {200, 960})), (std::vector<std::string>{"Panel", "Backdrop"}));
    EXPECT_EQ(Names(engine::RaycastAll(scene(), {5, 5})), (std::vector<std::string>{"Backdrop"}));

    // The new order counts at the next ray cast, without a frame in between.
    back.sortingOrder = 1;
    EXPECT_EQ(Names(engine::RaycastAll(scene(), {540, 960})).front(), "Backdrop");
}

TEST_F(UiPointerTest, RayCastSkipsWhatAClippingParentHides) {
    auto& view = Widget("View", nullptr, {540, 960}, {400, 400});
    view.clipsChildren = true;
    Widget("Inside", &view.gameObject(), {200, 200}, {100, 100});
    Widget("Outside", &view.gameObject(), {200, 600}, {100, 100});  // above the view
    EXPECT_EQ(Names(engine::RaycastAll(scene(), {540, 960})), (std::vector<std::string>{"Inside", "View"}));
    // The view ends at y 1160 and the child's centre is at 760 + 600 = 1360. The point is inside
    // the child's own rectangle, so only the clipping can hide it.
    EXPECT_TRUE(engine::RaycastAll(scene(), {540, 1360}).empty());
}

TEST_F(UiPointerTest, WiringAgainReplacesTheEarlierWiring) {
    auto& button = Widget("Button", nullptr, {540, 960}, {200, 100}).gameObject().AddComponent<engine::Button>();
    std::vector<std::string> calls;
    button.RemoveAllListeners();
    button.AddListener([&] { calls.push_back("first"); });
    button.RemoveAllListeners();
    // This callback removes itself and then goes on using its captures, so the button has to keep
    // it alive until the call returns.
    button.AddListener([&] {
        calls.push_back("second");
        // Rewiring from inside a click takes effect from the next click.
        button.RemoveAllListeners();
        button.AddListener([&] { calls.push_back("third"); });
    });
    Tap({540, 960});
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
    Tap({540, 960});
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "third"}));
    EndScene();
}

// One gesture and the number of clicks it should give. Each entry in moves gets a frame of its own
// between the press and the release.
struct ClickCase {
    const char* name;
    Vector2 press;
    std::vector<Vector2> moves;
    Vector2 release;
    bool touch;
    bool interactable;
    bool hideBeforeRelease;
    int clicks;
};
void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class UiClickTest : public ui_testing::UiTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(UiClickTest, ClicksOnlyOnReleaseOverTheButtonThatTookThePress) {
    const ClickCase& c = GetParam();
    auto& button = Widget("Button", nullptr, {540, 960}, {200, 100}).gameObject().AddComponent<engine::Button>();
    // A second button lets a case release over a widget that could click but did not take the
    // press.
    Widget("Other", nullptr, {540, 1200}, {200, 100}).gameObject().AddComponent<engine::Button>();
    button.interactable = c.interactable;
    int clicks = 0;
    button.RemoveAllListeners();
    button.AddListener([&] { ++clicks; });

    if (c.touch) backend().TouchDown(c.press);
    else backend().MouseDown(c.press);
    RunFrame();
    for (Vector2 to : c.moves) {
        if (c.touch) backend().TouchMove(to);
        else backend().MouseMove(to);
        RunFrame();
    }
    EXPECT_EQ(clicks, 0) << "nothing fires before the release";
    // The press has already been delivered by now, so this checks that a hidden button drops a
    // click that was under way.
    if (c.hideBeforeRelease) button.gameObject().SetActive(false);
    if (c.touch) backend().TouchUp(c.release);
    else backend().MouseUp(c.release);
    RunFrame();
    // The extra frames would expose a click that arrives late or twice.
    RunFrames(2);
    EXPECT_EQ(clicks, c.clicks);
    EndScene();
}

// The button covers x 440 to 640 and y 910 to 1010, so the edge point is still on it. The off
// point misses both buttons.
const Vector2 kOn{540, 960};
const Vector2 kOnEdge{600, 990};
const Vector2 kOff{100, 100};
const Vector2 kOther{540, 1200};

// Leaving the button does not cancel the click for good: coming back before the release still
// counts. A press that began elsewhere never turns into one.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiClickTest,
    testing::Values(ClickCase{"PressAndReleaseOn", kOn, {}, kOn, false, true, false, 1},
                    ClickCase{"ReleasedElsewhereOnTheButton", kOn, {kOnEdge}, kOnEdge, false, true, false, 1},
                    ClickCase{"MovedOffAndBack", kOn, {kOff, kOn}, kOn, false, true, false, 1},
                    ClickCase{"ReleasedOff", kOn, {kOff}, kOff, false, true, false, 0},
                    ClickCase{"PressedOffReleasedOn", kOff, {kOn}, kOn, false, true, false, 0},
                    ClickCase{"ReleasedOverAnotherButton", kOn, {kOther}, kOther, false, true, false, 0},
                    ClickCase{"NotInteractable", kOn, {}, kOn, false, false, false, 0},
                    ClickCase{"HiddenBeforeRelease", kOn, {}, kOn, false, true, true, 0},
                    ClickCase{"Touch", kOn, {}, kOn, true, true, false, 1},
                    ClickCase{"TouchReleasedOff", kOn, {kOff}, kOff, true, true, false, 0}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST_F(UiPointerTest, TheButtonInFrontTakesThePressAndShowsItPressed) {
    auto& back = Widget("Back", nullptr, {540, 960}, {400, 400}).gameObject().AddComponent<engine::Button>();
    auto& front = Widget("Front", nullptr, {540, 960}, {200, 200}).gameObject().AddComponent<engine::Button>();
    int backClicks = 0, frontClicks = 0;
    back.AddListener([&] { ++backClicks; });
    front.AddListener([&] { ++frontClicks; });

    backend().MouseDown({540, 960});
    RunFrame();
    EXPECT_TRUE(front.isPressed());
    EXPECT_FALSE(back.isPressed());
    // The button shows its state through the image on the same object, and the checks read tint
    // and offset there after a frame.
    const engine::ImageGraphic& face = *front.GetComponent<engine::ImageGraphic>();
    EXPECT_EQ(face.stateTint, front.looks.pressed);
    EXPECT_EQ(face.stateOffset, front.looks.pressedOffset);
    backend().MouseUp({540, 960});
    RunFrame();
    EXPECT_FALSE(front.isPressed());
    EXPECT_EQ(face.stateTint, front.looks.normal);
    EXPECT_EQ(face.stateOffset, Vector2(0, 0));
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    // Beside the front button, the one behind takes the tap.
    Tap({700, 960});
    // At x 700 the tap is past the front button's right edge, 640, but inside the back one, which
    // reaches 740.
    EXPECT_EQ(backClicks, 1);

    // Switching it off changes the look at the next frame, without any pointer event. The widget
    // stays in the way of the ray cast.
    front.interactable = false;
    RunFrame();
    EXPECT_EQ(face.stateTint, front.looks.disabled);
    backend().MouseDown({540, 960});
    RunFrame();
    EXPECT_EQ(face.stateTint, front.looks.disabled) << "a disabled button does not look pressed";
    EXPECT_FALSE(back.isPressed()) << "nor does the press fall through to the one behind";
    backend().MouseUp({540, 960});
    RunFrame();
    EXPECT_EQ(backClicks, 1);
    front.interactable = true;
    RunFrame();
    EXPECT_EQ(face.stateTint, front.looks.normal);
    EndScene();
}

TEST_F(UiPointerTest, EachFingerIsItsOwnPointer) {
    auto& a = Widget("A", nullptr, {300, 960}, {200, 200}).gameObject().AddComponent<engine::Button>();
    auto& b = Widget("B", nullptr, {800, 960}, {200, 200}).gameObject().AddComponent<engine::Button>();
    std::vector<std::string> clicks;
    a.AddListener([&] { clicks.push_back("A"); });
    b.AddListener([&] { clicks.push_back("B"); });

    // The second argument is the finger's id. Both presses arrive in one frame, and each must be
    // tracked under its own id.
    backend().TouchDown({300, 960}, 0);
    backend().TouchDown({800, 960}, 1);
    RunFrame();
    EXPECT_TRUE(a.isPressed());
    EXPECT_TRUE(b.isPressed());
    // One finger lifts while the other moves in the same frame; neither may end or complete the
    // other's press.
    backend().TouchUp({800, 960}, 1);
    backend().TouchMove({300, 100}, 0);
    RunFrame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"B"}));
    EXPECT_FALSE(a.isPressed()) << "finger 0 slid off A and the move ended its press";
    backend().TouchUp({300, 100}, 0);
    RunFrame();
    // A finger put down and lifted between two frames still taps.
    backend().TouchDown({300, 960}, 2);
    backend().TouchUp({300, 960}, 2);
    RunFrame();
    EXPECT_EQ(clicks, (std::vector<std::string>{"B", "A"}));
    EndScene();
}

TEST_F(UiPointerTest, SliderFollowsThePointerAndToggleFlips) {
    auto& rect = Widget("Slider", nullptr, {540, 960}, {400, 50});
    auto& slider = rect.gameObject().AddComponent<engine::Slider>();
    auto& fillRect = Widget("Fill", &rect.gameObject(), {200, 25}, {400, 50});
    slider.fill = engine::Ref<engine::ImageGraphic>(fillRect.GetComponent<engine::ImageGraphic>());
    // The fill lies over the whole slider and would otherwise take the press.
    fillRect.GetComponent<engine::ImageGraphic>()->raycastTarget = false;
    slider.minValue = 0;
    slider.maxValue = 10;
    std::vector<float> values;
    slider.onValueChanged.AddListener([&](float v) { values.push_back(v); });

    backend().MouseDown({440, 960});  // a quarter along
    RunFrame();
    // The track runs from x 340 to 740, so 440 is (440 - 340) / 400 = 0.25 of the way, and 0.25 x
    // 10 = 2.5.
    EXPECT_FLOAT_EQ(slider.value(), 2.5f);
    backend().MouseMove({1000, 960});  // dragged past the right end
    RunFrame();
    // Past the end the position is held at 1, so the value stops at the maximum.
    EXPECT_FLOAT_EQ(slider.value(), 10);
    EXPECT_FLOAT_EQ(slider.fill->fillAmount(), 1);
    EXPECT_TRUE(slider.isPressed()) << "held while dragged";
    backend().MouseUp({1000, 960});
    RunFrame();
    EXPECT_FALSE(slider.isPressed()) << "let go at the release";
    // The release at the same place changes nothing and so reports nothing.
    EXPECT_EQ(values, (std::vector<float>{2.5f, 10}));

    auto& toggle = Widget("Toggle", nullptr, {540, 400}, {100, 100}).gameObject().AddComponent<engine::Toggle>();
    std::vector<bool> states;
    toggle.onValueChanged.AddListener([&](bool on) { states.push_back(on); });
    Tap({540, 400});
    Tap({540, 400});
    // It starts switched off, and each full tap flips it once.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EndScene();
}

}  // namespace
