/*
 * Checks an audio back end that records what it is asked to play. Sound effects go into a bounded
 * list, stamped from the scene's clock, while separate counters keep the full totals by effect and
 * by clip. The music channel has its own state and a bounded history of changes, and clearing the
 * record leaves that state alone.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessAudio.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

class HeadlessAudioTest : public testing_support::SceneTest {};

TEST_F(HeadlessAudioTest, RecordsWhatWhenAndHowLoud) {
    engine::HeadlessAudio audio;
    audio.SetClock(&scene().time());
    // Three frames at 60 per second come first, so the first sound carries frame 3 and time 3 / 60
    // = 0.05.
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
    // No clock is set here, so sounds must be accepted without one.
    engine::HeadlessAudio audio(4);
    for (int i = 0; i < 1000; ++i) audio.PlayEffect(i % 2 ? "ChipHit" : "ChipCrush", 1);
    audio.PlayEffect("SwapSuccess", 1);
    EXPECT_EQ(audio.recent().size(), 4u);
    EXPECT_EQ(audio.recent().back().clip, "SwapSuccess");
    // The last four calls are i = 997 (ChipHit), 998 (ChipCrush), 999 (ChipHit) and SwapSuccess,
    // so the front is the sound of 997.
    EXPECT_EQ(audio.recent().front().clip, "ChipHit") << "the oldest entries go first";
    EXPECT_EQ(audio.CountOf("ChipHit"), 500u);
    EXPECT_EQ(audio.CountOf("ChipCrush"), 500u);
    EXPECT_EQ(audio.CountOf("Nothing"), 0u);
    EXPECT_EQ(audio.total(), 1001u);
    audio.Clear();
    EXPECT_EQ(audio.CountOf("ChipHit"), 0u);
    EXPECT_TRUE(audio.recent().empty());
}

TEST_F(HeadlessAudioTest, CountsAnEffectWhicheverVariantPlayed) {
    engine::HeadlessAudio audio;
    // The first argument is the clip that played, the last the effect it stands for.
    audio.PlayEffect("ChipCrush2", 1, "ChipCrush");
    audio.PlayEffect("ChipCrush3", 1, "ChipCrush");
    audio.PlayEffect("ChipHit", 1);
    EXPECT_EQ(audio.CountOf("ChipCrush"), 2u);
    EXPECT_EQ(audio.CountOf("ChipCrush2"), 0u) << "a variant is not an effect";
    EXPECT_EQ(audio.CountOfClip("ChipCrush2"), 1u);
    EXPECT_EQ(audio.CountOf("ChipHit"), 1u) << "without variants the clip is the effect";
    EXPECT_EQ(audio.recent()[0].effect, "ChipCrush");
    EXPECT_EQ(audio.recent()[0].clip, "ChipCrush2");
}

TEST_F(HeadlessAudioTest, TheMusicChannel) {
    engine::HeadlessAudio audio;
    audio.SetClock(&scene().time());
    audio.PlayMusic();
    EXPECT_FALSE(audio.isMusicPlaying()) << "nothing to play";
    EXPECT_TRUE(audio.musicHistory().empty());

    RunFrames(2);
    audio.SetMusicClip("Menu");
    EXPECT_FALSE(audio.isMusicPlaying()) << "a clip alone does not start the channel";
    audio.PlayMusic();
    audio.SetMusicVolume(0.25f);
    audio.SetMusicVolume(0.25f);
    audio.SetMusicClip("Menu");
    // The three are the clip, the start and the volume of 0.25; setting the same volume and clip
    // again adds nothing, nor did the PlayMusic without a clip.
    ASSERT_EQ(audio.musicHistory().size(), 3u) << "only changes are recorded";
    const auto& last = audio.musicHistory().back();
    EXPECT_EQ(last.clip, "Menu");
    EXPECT_FLOAT_EQ(last.volume, 0.25f);
    EXPECT_TRUE(last.playing);
    EXPECT_EQ(last.frame, 2u);
    EXPECT_EQ(audio.musicStarts(), 1u);

    audio.SetMusicClip("Field");
    EXPECT_TRUE(audio.isMusicPlaying()) << "a new clip goes on playing";
    // Changing the clip while the channel plays counts as another start.
    EXPECT_EQ(audio.musicStarts(), 2u);
    // Volumes are held to 0 to 1: 3 becomes 1, and -1 below becomes 0.
    audio.SetMusicVolume(3);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1);
    audio.SetMusicVolume(-1);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 0);
    audio.SetMusicClip("");
    EXPECT_FALSE(audio.isMusicPlaying()) << "no clip stops the channel";
    audio.SetMusicClip("Field");
    // The empty clip stopped the channel, so a new clip needs PlayMusic again before StopMusic has
    // anything to stop.
    audio.PlayMusic();
    audio.StopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(audio.musicClip(), "Field") << "stopping keeps the clip";
}

TEST_F(HeadlessAudioTest, MusicHistoryStaysBounded) {
    engine::HeadlessAudio audio(8);
    audio.SetMusicClip("Menu");
    audio.PlayMusic();
    // Neighbouring volumes differ, as 0.99 is followed by 0, so the repeats are not dropped as
    // unchanged. The last, i = 9999, gives 99 / 100 = 0.99.
    for (int i = 0; i < 10000; ++i) audio.SetMusicVolume((i % 100) / 100.0f);
    EXPECT_EQ(audio.musicHistory().size(), 8u);
    EXPECT_FLOAT_EQ(audio.musicHistory().back().volume, 0.99f);
    audio.Clear();
    EXPECT_TRUE(audio.musicHistory().empty());
    EXPECT_TRUE(audio.isMusicPlaying()) << "clearing the record does not touch the channel";
}

}  // namespace
