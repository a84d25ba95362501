/*
 * Checks keyframe animation from single curves up to whole objects driven by the scene's frame
 * loop. Tests hand clips to a player component, start one, run frames and compare the written
 * transform, colour or UI position with values worked out from the clip time. The first update
 * after a start shows time 0 without advancing, so N frames give N - 1 frames of clip time, and
 * most of the expected numbers rest on that. Clips can be owned by one player or shared between
 * several, while play time and state belong to the player. Bad names and malformed clips are
 * checked through the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/Animation.hpp"
#include "platform/Log.hpp"
#include "platform/Renderers.hpp"
#include "platform/Routine.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "tests/common/SceneFixture.hpp"

using engine::AnimatedProperty;
using engine::Animation;
using engine::AnimationClip;
using engine::AnimationCurve;
using engine::CurveInterpolation;
using engine::Keyframe;
using engine::SharedClip;
using engine::SpriteRenderer;
using engine::WrapMode;
namespace Wait = engine::Wait;

namespace {

// Length of one frame of the fixture's clock; expectations written as a count times this value are
// numbers of frames advanced.
constexpr float kFrame = 1.0f / 60.0f;

// Returns a clip without curves, to which tests chain Curve calls. Such an empty clip is valid by
// itself; a curve that has no keys is not.
AnimationClip Clip(std::string name, float length, WrapMode mode) {
    AnimationClip clip;
    clip.name = std::move(name);
    clip.length = length;
    clip.wrapMode = mode;
    return clip;
}

class AnimationTest : public testing_support::SceneTest {
protected:
    // The base fixture is constructed before these members, so scene() is usable here. The members
    // initialise in the order written: the object has to exist before components are added to it.
    engine::GameObject& piece = scene().CreateObject("piece");
    SpriteRenderer& sprite = piece.AddComponent<SpriteRenderer>();
    Animation& animation = piece.AddComponent<Animation>();

    float x() const { return piece.transform().localPosition().x; }
};

TEST(AnimationCurve, EvaluatesBetweenAndBeyondItsKeys) {
    const AnimationCurve linear(AnimatedProperty::LocalPositionX, {{1, 10}, {0, 0}, {2, 10}, {2, 4}});
    const AnimationCurve smooth(AnimatedProperty::LocalPositionX, {{0, 0}, {1, 1}}, CurveInterpolation::Smooth);
    // Holds the curve by reference, so the curves above must outlive the table.
    struct Case {
        const AnimationCurve& curve;
        float time;
        float expected;
    };
    // With the keys in time order, 0.25 lies a quarter of the way from 0 to 10, giving 2.5. The
    // smooth curve follows 3t² - 2t³, which at 0.25 is 0.1875 - 0.03125 = 0.15625.
    const Case cases[] = {
        {linear, -1, 0},      // before the first key: its value
        {linear, 0.25f, 2.5f},  // keys were given out of order
        {linear, 1.5f, 10},
        {linear, 2, 4},         // two keys at one time: a step, the later one wins
        {linear, 9, 4},         // after the last key: its value
        {smooth, 0.5f, 0.5f},
        {smooth, 0.25f, 0.15625f},  // eased: slower near the keys than linear
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-6f) << "at t = " << c.time;
}

TEST(AnimationCurve, PropertyNamesRoundTrip) {
    // The loop relies on the enumerators being contiguous from 0 with AnchoredPositionY as the
    // last. A property added after it would go untested until this bound is moved.
    for (int i = 0; i <= static_cast<int>(AnimatedProperty::AnchoredPositionY); ++i) {
        const auto property = static_cast<AnimatedProperty>(i);
        EXPECT_EQ(engine::ParseAnimatedProperty(engine::ToString(property)), property);
    }
    EXPECT_EQ(engine::ToString(AnimatedProperty::ColorA), "color.a");
    EXPECT_FALSE(engine::ParseAnimatedProperty("position.w").has_value());
}

TEST_F(AnimationTest, OnceClipMovesItsPropertiesAndStopsOnTheFinalValues) {
    animation.AddClip(Clip("Grow", 0.5f, WrapMode::Once)
                          .Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {0.5f, 3}})
                          .Curve(AnimatedProperty::LocalScaleY, {{0, 1}, {0.5f, 2}})
                          .Curve(AnimatedProperty::ColorA, {{0, 1}, {0.5f, 0}})
                          .Curve(AnimatedProperty::AnchoredPositionY, {{0, 0}, {0.5f, -20}}));
    // A start value that no curve contains tells a written axis from an untouched one: x jumps to
    // 0 on the first update while y keeps its 7.
    piece.transform().SetLocalPosition({7, 7, 7});
    ASSERT_TRUE(animation.Play("Grow"));
    EXPECT_TRUE(animation.IsPlaying("Grow"));
    EXPECT_EQ(piece.transform().localPosition().x, 7) << "Play alone does not sample";

    RunFrame();  // the first update shows time 0
    EXPECT_EQ(animation.GetTime("Grow"), 0);
    EXPECT_EQ(x(), 0);
    EXPECT_EQ(piece.transform().localPosition().y, 7) << "properties without a curve are left alone";

    RunFrames(12);  // 12 frames of time: 0.2 s
    const float t = animation.GetTime("Grow");
    // At 0.2 s the clip is 0.4 of the way through: x is 1.2, the y scale 1.4, alpha 0.6 and the
    // anchored y -8. The formulas use the reported time, so rounding in the clock doesn't add to
    // the error.
    EXPECT_NEAR(t, 12 * kFrame, 1e-5f);
    EXPECT_NEAR(x(), 3 * t / 0.5f, 1e-5f);
    EXPECT_NEAR(piece.transform().localScale().y, 1 + t / 0.5f, 1e-5f);
    EXPECT_NEAR(sprite.color.a, 1 - t / 0.5f, 1e-5f);
    EXPECT_NEAR(animation.anchoredPosition.y, -20 * t / 0.5f, 1e-4f);

    RunUntil([&] { return !animation.IsPlaying("Grow"); });
    EXPECT_EQ(scene().time().frameCount(), 31u) << "0.5 s at 60 frames a second, after the frame that showed time 0";
    EXPECT_FALSE(animation.isPlaying());
    // Exact comparison is intended: the last update samples the clip at its very end, not at the
    // last whole frame before it.
    EXPECT_EQ(x(), 3);
    EXPECT_EQ(piece.transform().localScale().y, 2);
    EXPECT_EQ(sprite.color.a, 0);
    EXPECT_EQ(animation.anchoredPosition.y, -20);
    EXPECT_EQ(animation.GetTime("Grow"), 0.5f) << "a finished Once clip holds its length";

    piece.transform().SetLocalPosition({5, 0, 0});
    RunFrames(3);
    EXPECT_EQ(x(), 5) << "a stopped clip no longer writes";
}

TEST_F(AnimationTest, LoopClipWrapsThePoseWhileItsTimeKeepsCounting) {
    animation.AddClip(Clip("Slide", 1, WrapMode::Loop).Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {1, 10}}));
    animation.Play("Slide");
    RunFrames(91);  // time 90 frames = 1.5 s
    const float t = animation.GetTime("Slide");
    EXPECT_NEAR(t, 1.5f, 1e-4f);
    EXPECT_TRUE(animation.IsPlaying("Slide"));
    // The pose is taken at 1.5 s modulo the 1 s length, so x is 10 * 0.5 = 5 while GetTime still
    // reports 1.5.
    EXPECT_NEAR(x(), 5, 1e-3f);
    EXPECT_EQ(animation.GetLength("Slide"), 1);

    scene().time().SetTimeScale(0);
    RunFrames(10);
    EXPECT_EQ(animation.GetTime("Slide"), t) << "clips run on game time";
    scene().time().SetTimeScale(1);

    animation.Stop("Slide");
    EXPECT_FALSE(animation.isPlaying());
    EXPECT_EQ(animation.GetTime("Slide"), 0) << "Stop rewinds";
    const float left = x();
    RunFrames(5);
    EXPECT_EQ(x(), left) << "Stop leaves the properties where they are";
}

// A chip's hint: flash until something happens, then stop at the start of a cycle.
class Flasher : public engine::Component {
public:
    std::vector<float> timesChecked;
    bool done = false;

    // Plays the flashing clip, lets the given number of frames pass as the awaited event, then
    // waits for a moment near the start of a cycle before resetting and stopping. The object must
    // already hold an Animation with a clip called Flashing, since the component is dereferenced
    // unchecked.
    engine::Routine FlashingUntil(int framesUntilEvent) {
        Animation& animation = *GetComponent<Animation>();
        animation.Play("Flashing");
        for (int i = 0; i < framesUntilEvent; ++i) co_await Wait::NextFrame();
        while (true) {
            timesChecked.push_back(animation.GetTime("Flashing"));
            // GetTime of a looping clip grows past its length, so the remainder gives the place in
            // the cycle. The 0.1 s window spans about six frames; a test for exactly 0 could miss
            // the start, because frames need not land on it.
            if (std::fmod(animation.GetTime("Flashing"), animation.GetLength("Flashing")) <= 0.1f) break;
            co_await Wait::NextFrame();
        }
        animation.SetTime("Flashing", 0);
        // Stop leaves the properties as last written. This frame lets the update write the time-0
        // pose first; stopping at once would freeze the object slightly into the cycle.
        co_await Wait::NextFrame();
        animation.Stop("Flashing");
        done = true;
    }
};

TEST_F(AnimationTest, FlashingStopsAtTheStartOfACycle) {
    animation.AddClip(Clip("Flashing", 0.5f, WrapMode::Loop)
                          .Curve(AnimatedProperty::ColorA, {{0, 1}, {0.25f, 0.2f}, {0.5f, 1}})
                          .Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {0.25f, 1.3f}, {0.5f, 1}}));
    Flasher& flasher = piece.AddComponent<Flasher>();
    // Forty waits give 39 frames of clip time, since the first update shows 0. That is 0.65 s, or
    // 0.15 s into the second cycle, just outside the 0.1 s window, so the routine has to loop
    // until about 1 s.
    flasher.StartRoutine(flasher.FlashingUntil(40));  // the board changes at 0.65 s, mid-cycle
    ASSERT_TRUE(RunUntil([&] { return flasher.done; }, 200));

    ASSERT_GE(flasher.timesChecked.size(), 2u) << "it had to wait for the cycle to come round";
    EXPECT_GT(std::fmod(flasher.timesChecked.front(), 0.5f), 0.1f);
    const float last = flasher.timesChecked.back();
    EXPECT_GT(last, 0.5f) << "GetTime counts past the length of a Loop clip";
    EXPECT_LE(std::fmod(last, 0.5f), 0.1f);

    EXPECT_FALSE(animation.IsPlaying("Flashing"));
    EXPECT_EQ(sprite.color.a, 1) << "the frame after SetTime(0) shows the start of the cycle exactly";
    EXPECT_EQ(piece.transform().localScale().x, 1);
    RunFrames(3);
    EXPECT_EQ(sprite.color.a, 1);
}

TEST_F(AnimationTest, CrossFadeBlendsFromThePresentPoseThenPlaysTheClip) {
    animation.AddClip(Clip("Spin", 1, WrapMode::Loop).Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {1, 360}}));
    animation.AddClip(Clip("Rest", 1, WrapMode::Once)
                          .Curve(AnimatedProperty::LocalRotationZ, {{0, 0}, {1, 0}})
                          .Curve(AnimatedProperty::LocalPositionX, {{0, 4}, {0.5f, 4}, {1, 6}}));
    animation.Play("Spin");
    // Fifteen frames of advance are 0.25 s, a quarter of the 360 degree turn.
    RunFrames(16);
    const float spun = piece.transform().localRotation();
    ASSERT_NEAR(spun, 90, 0.01f);

    ASSERT_TRUE(animation.CrossFade("Rest", 0.25f));
    // The old clip stops at the call. The fade starts from the pose it left behind, not from a
    // clip that keeps turning.
    EXPECT_FALSE(animation.IsPlaying("Spin"));
    EXPECT_TRUE(animation.IsPlaying("Rest"));
    RunFrame();
    EXPECT_EQ(piece.transform().localRotation(), spun) << "no jump on the first frame of the fade";
    EXPECT_EQ(x(), 0);

    RunFrames(6);  // 0.1 s into a 0.25 s fade
    // The weight of the new clip is its time over the fade length: 0.1 / 0.25 = 0.4. Rotation is
    // then 90 * 0.6 = 54 degrees, and x, fading from 0 towards 4, is 1.6.
    const float w = animation.GetTime("Rest") / 0.25f;
    EXPECT_NEAR(w, 0.4f, 1e-4f);
    EXPECT_NEAR(piece.transform().localRotation(), spun * (1 - w), 1e-3f);
    EXPECT_NEAR(x(), 4 * w, 1e-4f);

    RunSeconds(0.55);  // fade over; the clip plays on, unblended
    // About 0.65 s into the clip, x is on the segment from 4 to 6: 4 + 2 * 0.15 / 0.5 = 4.6. A
    // fade weight still applied here would spoil the value.
    EXPECT_NEAR(x(), 4 + 2 * (animation.GetTime("Rest") - 0.5f) / 0.5f, 1e-4f);
    EXPECT_EQ(piece.transform().localRotation(), 0);
    RunUntil([&] { return !animation.isPlaying(); });
    EXPECT_EQ(x(), 6);
}

TEST_F(AnimationTest, OnceClipShorterThanItsFadeStillEndsOnItsOwnValues) {
    animation.AddClip(Clip("Nudge", 0.1f, WrapMode::Once).Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {0.1f, 1}}));
    piece.transform().SetLocalPosition({-2, 0, 0});
    animation.CrossFade("Nudge", 1);
    // Three frames give 1/30 s, so the weight of a 1 s fade is about 0.033. The clip's own value
    // is about 0.33, and the blend stays near -1.92.
    RunFrames(3);
    EXPECT_LT(x(), -1) << "mostly the old pose early in a long fade";
    RunUntil([&] { return !animation.isPlaying(); }, 20);
    // When the clip ends at 0.1 s the fade has reached a weight of just 0.1. The final write must
    // ignore that weight, or x would stop at about -1.7 instead of the clip's last value.
    EXPECT_EQ(x(), 1);
}

TEST_F(AnimationTest, PlayRestartsAndStopsTheOthers) {
    animation.AddClip(Clip("A", 1, WrapMode::Loop).Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {1, 1}}));
    animation.AddClip(Clip("B", 1, WrapMode::Loop).Curve(AnimatedProperty::LocalPositionY, {{0, 0}, {1, 1}}));
    animation.Play("A");
    RunFrames(31);
    animation.Play("B");
    EXPECT_FALSE(animation.IsPlaying("A"));
    EXPECT_EQ(animation.GetTime("A"), 0);
    RunFrames(11);
    // Kept to show that A no longer writes: x must still hold this value after B has run and been
    // restarted.
    const float ax = x();
    EXPECT_NEAR(piece.transform().localPosition().y, 10 * kFrame, 1e-5f);
    animation.Play("B");  // again: from 0
    EXPECT_EQ(animation.GetTime("B"), 0);
    RunFrame();
    EXPECT_EQ(piece.transform().localPosition().y, 0);
    EXPECT_EQ(x(), ax);

    // Naming a clip that isn't current must not stop the one that is, whereas Stop without a name
    // ends whatever plays.
    animation.Stop("A");  // not the playing one
    EXPECT_TRUE(animation.IsPlaying("B"));
    animation.Stop();
    EXPECT_FALSE(animation.isPlaying());
}

TEST_F(AnimationTest, SampleAppliesNowAndSetTimeShowsOnTheNextUpdate) {
    animation.AddClip(Clip("Grow", 1, WrapMode::Once).Curve(AnimatedProperty::LocalScaleX, {{0, 1}, {1, 3}}));
    animation.Play("Grow");
    animation.SetTime("Grow", 0.25f);
    // Writes the pose without waiting for a frame: 1 + 2 * 0.25 = 1.5.
    animation.Sample();
    EXPECT_EQ(piece.transform().localScale().x, 1.5f);

    RunFrames(5);
    // The next update shows exactly the time set here and advances from the frame after it, hence
    // 0.75 and a scale of 2.5 with no extra frame added.
    animation.SetTime("Grow", 0.75f);
    RunFrame();
    EXPECT_EQ(piece.transform().localScale().x, 2.5f);
    EXPECT_EQ(animation.GetTime("Grow"), 0.75f);

    animation.SetTime("Grow", 5);  // past the end of a Once clip: it ends there
    RunFrame();
    EXPECT_FALSE(animation.isPlaying());
    EXPECT_EQ(piece.transform().localScale().x, 3);
}

TEST_F(AnimationTest, StartClipPlaysOnTheFirstFrame) {
    engine::GameObject& bubble = scene().CreateObject("bubble");
    Animation& rise = bubble.AddComponent<Animation>();
    rise.AddClip(Clip("Rise", 0.5f, WrapMode::Once).Curve(AnimatedProperty::LocalPositionY, {{0, 0}, {0.5f, 1}}));
    // The name is set after the component was added and takes effect at the first frame, so clips
    // and start clip can be filled in any time before then.
    rise.startClip = "Rise";
    EXPECT_FALSE(rise.isPlaying());
    RunFrame();
    EXPECT_TRUE(rise.IsPlaying("Rise"));
    RunSeconds(0.6);
    EXPECT_FALSE(rise.isPlaying());
    EXPECT_EQ(bubble.transform().localPosition().y, 1);
}

TEST_F(AnimationTest, UnknownClipNamesAreLoggedAndChangeNothing) {
    // A constant curve keeps x at 2 whatever the time, so a change after the bad calls could come
    // from them alone.
    animation.AddClip(Clip("Idle", 1, WrapMode::Loop).Curve(AnimatedProperty::LocalPositionX, {{0, 2}, {1, 2}}));
    animation.Play("Idle");
    RunFrame();
    const std::vector<std::function<void()>> calls = {
        [&] { EXPECT_FALSE(animation.Play("Nope")); },
        [&] { EXPECT_FALSE(animation.CrossFade("Nope", 0.2f)); },
        [&] { animation.Stop("Nope"); },
        [&] { EXPECT_FALSE(animation.IsPlaying("Nope")); },
        [&] { EXPECT_EQ(animation.GetTime("Nope"), 0); },
        [&] { animation.SetTime("Nope", 1); },
        [&] { EXPECT_EQ(animation.GetLength("Nope"), 0); },
    };
    for (const auto& call : calls) {
        call();
        // Taking the errors also empties them, so the count of one belongs to the call just made.
        const auto errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("'Nope'"), std::string::npos) << errors[0];
    }
    EXPECT_TRUE(animation.IsPlaying("Idle"));
    RunFrame();
    EXPECT_EQ(x(), 2);
}

struct MalformedClip {
    AnimationClip clip;
    std::string reason;
};

// Table for both the owned and the shared route into AddClip. The reason is a fragment the logged
// message must contain; for bad curves it names the index and the property, so the faulty one can
// be found.
std::vector<MalformedClip> MalformedClips() {
    // NaN makes every ordered comparison false, so a plain check for a negative length would let
    // it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return {
        {Clip("", 1, WrapMode::Once), "name"},
        {Clip("Negative", -1, WrapMode::Once), "length"},
        {Clip("NotANumber", nan, WrapMode::Loop), "length"},
        {Clip("Empty", 1, WrapMode::Once).Curve(AnimatedProperty::ColorR, {}), "curve 0 (color.r) has no keys"},
        {Clip("BadKey", 1, WrapMode::Once)
             .Curve(AnimatedProperty::LocalPositionX, {{0, 0}})
             .Curve(AnimatedProperty::LocalScaleZ, {{0, 1}, {nan, 2}}),
         "curve 1 (localScale.z)"},
    };
}

TEST_F(AnimationTest, MalformedClipsAreRefusedWithTheReason) {
    for (const MalformedClip& c : MalformedClips()) {
        EXPECT_FALSE(animation.AddClip(c.clip)) << c.reason;
        const auto errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << c.reason;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        if (!c.clip.name.empty()) {
            EXPECT_FALSE(animation.HasClip(c.clip.name));
        }
    }
    animation.AddClip(Clip("Ok", 1, WrapMode::Once));
    // A negative time is refused with an error and the old time, 0, stays. A time past the end, by
    // contrast, is accepted.
    animation.SetTime("Ok", -1);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(animation.GetTime("Ok"), 0);
}

TEST_F(AnimationTest, ColourCurvesWithoutASpriteOnlyWarn) {
    engine::GameObject& bare = scene().CreateObject("bare");
    Animation& fade = bare.AddComponent<Animation>();
    fade.AddClip(Clip("Fade", 0.1f, WrapMode::Once)
                     .Curve(AnimatedProperty::ColorA, {{0, 1}, {0.1f, 0}})
                     .Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {0.1f, 1}}));
    fade.Play("Fade");
    RunUntil([&] { return !fade.isPlaying(); }, 20);
    EXPECT_EQ(bare.transform().localPosition().x, 1);
    const auto logged = engine::Log::Recent("Animation");
    // The clip runs for several updates, yet one warning is logged, not one per frame. The
    // position curve of the same clip still reaches its end.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, engine::LogLevel::Warning);
    EXPECT_NE(logged[0].message.find("no renderer"), std::string::npos) << logged[0].message;
}

TEST_F(AnimationTest, ColourCurvesFadeALineAndAWorldText) {
    engine::GameObject& bolt = scene().CreateObject("bolt");
    auto& line = bolt.AddComponent<engine::LineRenderer>();
    line.startColor = engine::Color(1, 0.5f, 0, 1);
    line.endColor = engine::Color(0, 0, 1, 1);
    engine::GameObject& score = scene().CreateObject("score");
    auto& text = score.AddComponent<engine::TextRenderer>();
    text.color = engine::Color(0.3f, 0.8f, 1, 1);
    for (engine::GameObject* o : {&bolt, &score}) {
        Animation& fade = o->AddComponent<Animation>();
        fade.AddClip(Clip("Fade", 0.1f, WrapMode::Once).Curve(AnimatedProperty::ColorA, {{0, 1}, {0.1f, 0}}));
        fade.Play("Fade");
    }
    // Both fades start before the same frame and have equal length, so waiting for the line's
    // player covers the text's as well.
    RunUntil([&] { return !bolt.GetComponent<Animation>()->isPlaying(); }, 20);
    // Only alpha is animated: the colours stay; both ends of the line take the start's.
    EXPECT_EQ(line.startColor, engine::Color(1, 0.5f, 0, 0));
    EXPECT_EQ(line.endColor, line.startColor);
    EXPECT_EQ(text.color, engine::Color(0.3f, 0.8f, 1, 0));
    EXPECT_TRUE(engine::Log::Recent("Animation").empty());
}

TEST_F(AnimationTest, ASpriteDestroyedMidClipIsSkipped) {
    animation.AddClip(Clip("Fade", 1, WrapMode::Once)
                          .Curve(AnimatedProperty::ColorA, {{0, 1}, {1, 0}})
                          .Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {1, 1}}));
    animation.Play("Fade");
    RunFrames(5);
    // The reference in the fixture dangles once the component is destroyed, so nothing below may
    // touch it. The player has to drop its colour target too, while the position curve runs on to
    // 1.
    scene().Destroy(&sprite);
    RunUntil([&] { return !animation.isPlaying(); });
    EXPECT_EQ(x(), 1);
}

}  // namespace

namespace {

// Two pieces made from one template: the clip's curves are shared, the play state is not.
class SharedClipTest : public testing_support::SceneTest {
protected:
    // One clip object handed to both players. The fixture holds a further reference, which a test
    // can release to see whether the players keep the clip alive.
    SharedClip slide = engine::ShareClip(
        Clip("Slide", 1, WrapMode::Loop).Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {1, 10}}));
    engine::GameObject& first = scene().CreateObject("first");
    engine::GameObject& second = scene().CreateObject("second");
    Animation& a = first.AddComponent<Animation>();
    Animation& b = second.AddComponent<Animation>();

    // Fatal assertions return from the function they stand in, which a constructor can't do; that
    // is why the clips are added here.
    void SetUp() override {
        ASSERT_TRUE(a.AddClip(slide));
        ASSERT_TRUE(b.AddClip(slide));
    }
};

TEST_F(SharedClipTest, InstancesKeepTheirOwnTimeAndState) {
    a.Play("Slide");
    RunFrames(31);  // a at 0.5 s
    b.Play("Slide");
    RunFrames(11);  // a advances 11 frames; b shows time 0, then advances 10
    // The first player advances 30 frames, then 11 more. At 10 units a second, 41 frames put it at
    // 410/60, about 6.83, while the second is at 100/60, about 1.67.
    EXPECT_NEAR(a.GetTime("Slide"), 41 * kFrame, 1e-5f);
    EXPECT_NEAR(b.GetTime("Slide"), 10 * kFrame, 1e-5f);
    EXPECT_NEAR(first.transform().localPosition().x, 410 * kFrame, 1e-3f);
    EXPECT_NEAR(second.transform().localPosition().x, 100 * kFrame, 1e-3f);

    // Both calls change play state, the part most likely to leak through a shared clip; the second
    // player must keep its time and go on moving.
    a.SetTime("Slide", 0.9f);
    a.Stop();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.IsPlaying("Slide"));
    EXPECT_NEAR(b.GetTime("Slide"), 10 * kFrame, 1e-5f);
    const float left = first.transform().localPosition().x;
    RunFrames(6);
    EXPECT_EQ(first.transform().localPosition().x, left);
    EXPECT_NEAR(second.transform().localPosition().x, 160 * kFrame, 1e-3f);
}

TEST_F(SharedClipTest, ReplacingAClipChangesOnlyThatInstance) {
    a.Play("Slide");
    b.Play("Slide");
    RunFrames(31);
    // Replaces the shared clip in one player by an owned one of the same name, while both are
    // playing.
    ASSERT_TRUE(a.AddClip(Clip("Slide", 2, WrapMode::Once).Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {2, -4}})));
    EXPECT_FALSE(a.isPlaying()) << "a replaced clip stops";
    EXPECT_EQ(a.GetLength("Slide"), 2);
    EXPECT_EQ(b.GetLength("Slide"), 1);
    EXPECT_TRUE(b.IsPlaying("Slide"));

    a.Play("Slide");
    RunFrames(16);  // a at 0.25 s of its own clip, b 46 frames into the shared one
    // A quarter second into a 2 s slide to -4 gives -0.5. The other player carries on with 30 + 16
    // = 46 frames of its 1 s clip, about 7.67.
    EXPECT_NEAR(first.transform().localPosition().x, -0.5f, 1e-4f);
    EXPECT_NEAR(second.transform().localPosition().x, 460 * kFrame, 1e-3f);
    EXPECT_EQ(slide->length, 1) << "the shared clip itself never changes";
}

TEST_F(SharedClipTest, AnInstanceKeepsItsClipAfterTheTemplateLetsGo) {
    // Drops the fixture's reference before anything plays; the players' own references have to
    // keep the curves valid.
    slide.reset();
    a.Play("Slide");
    RunFrames(16);
    EXPECT_NEAR(first.transform().localPosition().x, 2.5f, 1e-3f);
}

TEST_F(SharedClipTest, SharedClipsAreCheckedLikeOwnedOnes) {
    for (const MalformedClip& c : MalformedClips()) {
        EXPECT_FALSE(a.AddClip(engine::ShareClip(c.clip))) << c.reason;
        const auto errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << c.reason;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
    // A null shared clip is refused and logged like a malformed one, not dereferenced, and the
    // clip added in SetUp stays available.
    EXPECT_FALSE(a.AddClip(SharedClip()));
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_TRUE(a.HasClip("Slide"));
    EXPECT_FALSE(a.HasClip("BadKey"));
}

// A clip of a name already held replaces it in place, whichever position it holds;
// the others keep their place and their state.
TEST_F(AnimationTest, AClipReplacedAtAnyPositionLeavesTheOthersAlone) {
    const char* names[] = {"A", "B", "C"};
    for (int replaced = 0; replaced < 3; ++replaced) {
        engine::GameObject& o = scene().CreateObject("o");
        Animation& anim = o.AddComponent<Animation>();
        for (const char* name : names)
            anim.AddClip(Clip(name, 1, WrapMode::Once).Curve(AnimatedProperty::LocalPositionX, {{0, 0}, {1, 1}}));
        // The neighbour wraps round: B, C, then A. The clip whose time is checked therefore lies
        // after the replaced one twice and before it once.
        const std::string other = names[(replaced + 1) % 3];
        // The clip isn't playing, but its time can be set and is remembered, which makes it a
        // marker for state lost or shifted by the replacement.
        anim.SetTime(other, 0.25f);
        anim.AddClip(Clip(names[replaced], 4, WrapMode::Loop).Curve(AnimatedProperty::LocalPositionY, {{0, 0}, {4, 8}}));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(anim.GetLength(names[i]), i == replaced ? 4 : 1) << "replaced " << names[replaced];
        EXPECT_EQ(anim.GetTime(other), 0.25f) << "replaced " << names[replaced];

        ASSERT_TRUE(anim.Play(names[replaced]));
        RunFrames(31);
        // Half a second into the 4 s clip gives 8 * 0.5 / 4 = 1. That x stays at 0 shows the old
        // clip's curve went with it.
        EXPECT_NEAR(o.transform().localPosition().y, 1, 1e-4f) << "replaced " << names[replaced];
        EXPECT_EQ(o.transform().localPosition().x, 0) << "replaced " << names[replaced];
        EXPECT_TRUE(anim.IsPlaying(names[replaced]));
    }
}

}  // namespace

namespace {

class UiAnimationTest : public testing_support::SceneTest {};

// A screen's slide clip moves the rectangle the UI lays out and draws.
TEST_F(UiAnimationTest, AnchoredPositionCurvesMoveTheRectTransform) {
    engine::GameObject& panel = scene().CreateObject("panel");
    auto& rect = panel.AddComponent<engine::RectTransform>();
    rect.anchoredPosition = {5, 7};
    Animation& player = panel.AddComponent<Animation>();
    AnimationClip slide = Clip("Slide", 0.5f, WrapMode::Once);
    slide.Curve(AnimatedProperty::AnchoredPositionX, {{0, 1080}, {0.5f, 0}});
    ASSERT_TRUE(player.AddClip(slide));
    ASSERT_TRUE(player.Play("Slide"));
    RunFrame();
    EXPECT_FLOAT_EQ(rect.anchoredPosition.x, 1080);
    EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 7) << "an axis without a curve stays";
    RunSeconds(0.25);
    // The slide covers 1080 in 30 frames, 36 a frame, so a tolerance of 40 allows the halfway
    // point to be off by one frame.
    EXPECT_NEAR(rect.anchoredPosition.x, 540, 40);
    RunSeconds(0.5);
    EXPECT_FLOAT_EQ(rect.anchoredPosition.x, 0);
    // Includes y, which no curve writes: the player's copy takes the 7 from the rectangle instead
    // of keeping a default that would overwrite it.
    EXPECT_EQ(player.anchoredPosition, rect.anchoredPosition);
}

// A popup's backdrop fades in: colour curves on an object without a sprite
// move its UI graphic's colour, and only the channels they name.
TEST_F(UiAnimationTest, ColourCurvesMoveTheGraphicWithoutASprite) {
    engine::GameObject& popup = scene().CreateObject("popup");
    popup.AddComponent<engine::RectTransform>();
    auto& dim = popup.AddComponent<engine::ImageGraphic>();
    // Distinct channel values make a stray write visible: after the fade, green must still be 0.2.
    dim.color = {0.1f, 0.2f, 0.3f, 1};
    Animation& player = popup.AddComponent<Animation>();
    AnimationClip fade = Clip("Fade", 0.2f, WrapMode::Once);
    fade.Curve(AnimatedProperty::ColorA, {{0, 0}, {0.2f, 0.5f}});
    ASSERT_TRUE(player.AddClip(fade));
    ASSERT_TRUE(player.Play("Fade"));
    RunFrame();
    EXPECT_FLOAT_EQ(dim.color.a, 0);
    RunSeconds(0.5);
    EXPECT_FLOAT_EQ(dim.color.a, 0.5f);
    EXPECT_FLOAT_EQ(dim.color.g, 0.2f);
    EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
