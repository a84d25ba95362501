#include <gtest/gtest.h>

#include "board/Utils.hpp"
#include "platform/GameObject.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

struct SideRow {
    Side side, mirror, horizontal, vertical;
    int dx, dy;
};

TEST(Utils, SideHelpersFollowTheTable) {
    const SideRow table[] = {
        {Side::Null, Side::Null, Side::Null, Side::Null, 0, 0},
        {Side::Top, Side::Bottom, Side::Null, Side::Top, 0, 1},
        {Side::Bottom, Side::Top, Side::Null, Side::Bottom, 0, -1},
        {Side::Right, Side::Left, Side::Right, Side::Null, 1, 0},
        {Side::Left, Side::Right, Side::Left, Side::Null, -1, 0},
        {Side::TopRight, Side::BottomLeft, Side::Right, Side::Top, 1, 1},
        {Side::TopLeft, Side::BottomRight, Side::Left, Side::Top, -1, 1},
        {Side::BottomRight, Side::TopLeft, Side::Right, Side::Bottom, 1, -1},
        {Side::BottomLeft, Side::TopRight, Side::Left, Side::Bottom, -1, -1},
    };
    for (const SideRow& r : table) {
        SCOPED_TRACE(static_cast<int>(r.side));
        EXPECT_EQ(Utils::MirrorSide(r.side), r.mirror);
        EXPECT_EQ(Utils::SideHorizontal(r.side), r.horizontal);
        EXPECT_EQ(Utils::SideVertical(r.side), r.vertical);
        EXPECT_EQ(Utils::SideOffsetX(r.side), r.dx);
        EXPECT_EQ(Utils::SideOffsetY(r.side), r.dy);
    }
    EXPECT_EQ(Utils::allSides[4], Side::TopLeft) << "TopLeft comes before TopRight";
    EXPECT_EQ(Utils::slantedSides[0], Side::TopLeft);
}

TEST(Utils, StringReplaceAt) {
    EXPECT_EQ(Utils::StringReplaceAt("abc", 3, 'x'), "abc");
    EXPECT_EQ(Utils::StringReplaceAt("abc", 1, 'x'), "axc");
    EXPECT_EQ(Utils::StringReplaceAt("", 0, 'x'), "");
}

class WaitForTest : public testing_support::SceneTest {
protected:
    struct Host : engine::Component {};
    Host& host = scene().CreateObject("host").AddComponent<Host>();
};

TEST_F(WaitForTest, EndsAfterTheConditionHeldLongerThanTheDelay) {
    bool done = false;
    host.StartRoutine([](bool* done) -> engine::Routine {
        co_await Utils::WaitFor([] { return true; }, 0.09f);
        *done = true;
    }(&done));
    // Started between frames, the first step adds nothing; then 1/60 s a frame:
    // more than 0.09 s after the 6th frame, so the step of the 7th ends it.
    RunFrames(6);
    EXPECT_FALSE(done);
    RunFrame();
    EXPECT_TRUE(done);
}

TEST_F(WaitForTest, OneFalseStepStartsTheCountAgain) {
    bool done = false;
    int step = 0;
    host.StartRoutine([](bool* done, int* step) -> engine::Routine {
        co_await Utils::WaitFor([step] { return ++*step % 2 == 0; }, 1.0f / 30);
        *done = true;
    }(&done, &step));
    RunSeconds(3);
    EXPECT_FALSE(done);

    // Real time, not game time: the wait also ends while the game is paused.
    bool paused = false;
    scene().time().SetTimeScale(0);
    host.StartRoutine([](bool* done) -> engine::Routine {
        co_await Utils::WaitFor([] { return true; }, 0.05f);
        *done = true;
    }(&paused));
    RunFrames(5);
    EXPECT_TRUE(paused);
}

}  // namespace
