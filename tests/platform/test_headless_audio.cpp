#include <gtest/gtest.h>

#include "platform/headless/HeadlessAudio.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

class HeadlessAudioTest : public testing_support::SceneTest {};

TEST_F(HeadlessAudioTest, RecordsWhatWhenAndHowLoud) {
    engine::HeadlessAudio audio;
    audio.SetClock(&scene().time());
    RunFrames(3);
    audio.PlayEffect("ChipHit", 0.5f);
    RunFrame();
    audio.PlayEffect("SwapFailed", 1.0f);
    ASSERT_EQ(audio.recent().size(), 2u);
    EXPECT_EQ(audio.recent()[0].clip, "ChipHit");
    EXPECT_EQ(audio.recent()[0].frame, 3u);
    EXPECT_DOUBLE_EQ(audio.recent()[0].realTime, 3.0 / 60);
    EXPECT_FLOAT_EQ(audio.recent()[0].volume, 0.5f);
    EXPECT_EQ(audio.recent()[1].frame, 4u);
}

TEST_F(HeadlessAudioTest, StaysBoundedButCountsEverySound) {
    engine::HeadlessAudio audio(4);
    for (int i = 0; i < 1000; ++i) audio.PlayEffect(i % 2 ? "ChipHit" : "ChipCrush", 1);
    audio.PlayEffect("SwapSuccess", 1);
    EXPECT_EQ(audio.recent().size(), 4u);
    EXPECT_EQ(audio.recent().back().clip, "SwapSuccess");
    EXPECT_EQ(audio.recent().front().clip, "ChipHit") << "the oldest entries go first";
    EXPECT_EQ(audio.CountOf("ChipHit"), 500u);
    EXPECT_EQ(audio.CountOf("ChipCrush"), 500u);
    EXPECT_EQ(audio.CountOf("Nothing"), 0u);
    EXPECT_EQ(audio.total(), 1001u);
    audio.Clear();
    EXPECT_EQ(audio.CountOf("ChipHit"), 0u);
    EXPECT_TRUE(audio.recent().empty());
}

}  // namespace
