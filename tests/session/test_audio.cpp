/*
 * Drives a sound player through simulated frames and checks what a headless recorder heard: which
 * effect calls sound, how music fades between tracks, and how the mute switch is stored and shown.
 * Tests make a player with AddAudio, call the static Shot or the player's PlayMusic and
 * MuteButton, let time pass with RunFrame or RunSeconds, then read counts, volume and clip from
 * the recorder. The player's instance pointer, name table and mix window are static, so they are
 * shared by players and must be reset between scenes. Stored settings such as "Mute" have to be
 * written before AddAudio, because the player reads them when it is created.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "content/AudioContent.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Random.hpp"
#include "platform/Renderers.hpp"
#include "platform/Services.hpp"
#include "session/AudioAssistant.hpp"
#include "session/MuteIcon.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

// A memory store that counts how often it was saved.
class CountingPreferences : public engine::Preferences {
public:
    int GetInt(std::string_view key, int defaultValue) const override { return store.GetInt(key, defaultValue); }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        return store.GetString(key, defaultValue);
    }
    void SetInt(std::string_view key, int value) override { store.SetInt(key, value); }
    void SetString(std::string_view key, std::string_view value) override { store.SetString(key, value); }
    bool HasKey(std::string_view key) const override { return store.HasKey(key); }
    void DeleteKey(std::string_view key) override { store.DeleteKey(key); }
    void DeleteAll() override { store.DeleteAll(); }
    // Only counts. The setters have already written to the store, so values can be read back
    // whether or not Save was called.
    void Save() override { ++saves; }
    void BeginBatch() override { store.BeginBatch(); }
    bool CommitBatch() override { return store.CommitBatch(); }
    void RollbackBatch() override { store.RollbackBatch(); }

    engine::MemoryPreferences store;
    int saves = 0;
};

// A base class instead of a field of AudioTest. Bases are built left to right and destroyed in
// reverse, so the preferences exist before SceneTest and outlive it. As a field they would be
// destroyed before SceneTest, while Services still holds their address.
struct AudioServices {
    CountingPreferences preferences;
};

// Services with the headless recorder and a store, then the sound player with
// the game's own sound settings.
class AudioTest : protected AudioServices, public testing_support::SceneTest {
protected:
    AudioTest() {
        auto& services = scene().CreateObject("Services").AddComponent<engine::Services>();
        services.audio = &backend().audio();
        services.input = &backend().input();
        services.preferences = &preferences;
        backend().audio().SetClock(&scene().time());
    }

    // The clips are filled in after AddComponent, so the player has already read its stored
    // settings by then. Calling this twice gives two live players, which the lifetime tests use.
    AudioAssistant& AddAudio(const char* name = "Audio") {
        AudioAssistant& a = scene().CreateObject(name).AddComponent<AudioAssistant>();
        SetUpAudio(a);
        return a;
    }
    engine::HeadlessAudio& audio() { return backend().audio(); }
};

// --- Effects and the mix window ---------------------------------------------

TEST_F(AudioTest, ANameSoundsOncePerWindowAndAgainInTheNext) {
    AddAudio();
    RunFrame();
    // No frame runs between these five calls, so they fall into one window and only the first is
    // heard.
    for (int i = 0; i < 5; ++i) AudioAssistant::Shot("ChipCrush");
    EXPECT_EQ(audio().CountOf("ChipCrush"), 1u);
    AudioAssistant::Shot("ChipHit");
    EXPECT_EQ(audio().CountOf("ChipHit"), 1u) << "the window holds names, not sounds";
    // 0.06 s is just longer than the 0.05 s window, so the name is free again.
    RunSeconds(0.06);
    AudioAssistant::Shot("ChipCrush");
    EXPECT_EQ(audio().CountOf("ChipCrush"), 2u);
    ASSERT_FALSE(audio().recent().empty());
    EXPECT_FLOAT_EQ(audio().recent().back().volume, 1.0f);
}

// The effects switch silences effects, not the game: the same random draws are made either
// way, so a play goes the same with the sound off.
TEST_F(AudioTest, TheEffectsSwitchSilencesEffectsAndLeavesTheDrawsAlone) {
    AudioAssistant& a = AddAudio();
    // Several variants force a random choice for each shot; that draw must also happen when the
    // effect is silent.
    a.chipCrush = {"A", "B", "C"};
    RunFrame();
    // Seeds the generator the same way for both runs, then fires five shots three frames apart so
    // that the window swallows none. The count is a difference because the recorder keeps adding
    // up across runs.
    auto play = [&](int effects) {
        preferences.SetInt("Effects", effects);
        engine::Random::Seed(3);
        const size_t before = audio().CountOf("ChipCrush");
        for (int i = 0; i < 5; ++i) {
            AudioAssistant::Shot("ChipCrush");
            RunFrames(3);
        }
        // The extra draw shows how far the random sequence has moved. If the silent run had
        // skipped its draws, this number would come from an earlier place in the sequence; the
        // wide range makes a chance match unlikely.
        return std::make_pair(audio().CountOf("ChipCrush") - before, engine::Random::Range(0, 1000000));
    };
    const auto on = play(1);
    const auto off = play(0);
    EXPECT_EQ(on.first, 5u);
    EXPECT_EQ(off.first, 0u) << "an effect sounded with effects off";
    EXPECT_EQ(on.second, off.second) << "the next draw differs: the switch changed the game";
}

// The window is 0.05 s: at 60 frames a second a name asked for every frame
// sounds on every third frame, paused game or not.
TEST_F(AudioTest, TheWindowIsThreeFramesOfRealTime) {
    // At speed 0 game time stands still, so sounds can only repeat if the window is timed by the
    // real clock. Two frames last about 0.033 s and three last 0.05 s, hence a gap of three.
    for (float speed : {1.0f, 0.0f}) {
        SCOPED_TRACE(speed);
        scene().time().SetTimeScale(speed);
        AudioAssistant& a = AddAudio();
        RunFrames(10);
        std::vector<uint64_t> frames;
        for (int i = 0; i < 60; ++i) {
            RunFrame();
            const size_t before = audio().CountOf("ChipHit");
            AudioAssistant::Shot("ChipHit");
            if (audio().CountOf("ChipHit") > before) frames.push_back(scene().time().frameCount());
        }
        // The first window may already be under way when the calls begin.
        ASSERT_GE(frames.size(), 20u);
        // Starts at 2, so the gap between the first and second sound, which a window already under
        // way can shorten, is left unchecked.
        for (size_t i = 2; i < frames.size(); ++i) EXPECT_EQ(frames[i] - frames[i - 1], 3u);
        scene().Destroy(&a.gameObject());
        // Lets the destruction take effect before the next speed makes its own player.
        RunFrame();
    }
}

TEST_F(AudioTest, IgnoresUnknownNamesAndEffectsWithoutClips) {
    AudioAssistant& a = AddAudio();
    a.youWin.clear();
    // "chiphit" shows that names are case-sensitive, "YouWin" is a known name whose clips were
    // just cleared, and "Menu" is a music track, not an effect.
    for (const char* name : {"Nothing", "chiphit", "", "YouWin", "Menu"}) {
        AudioAssistant::Shot(name);
        EXPECT_EQ(audio().total(), 0u) << name;
    }
    EXPECT_TRUE(AudioAssistant::mixBuffer.empty()) << "an ignored name does not take a place in the window";
}

TEST_F(AudioTest, EachNameSoundsItsOwnClips) {
    using Clips = std::vector<engine::AudioClip> AudioAssistant::*;
    const std::pair<const char*, Clips> table[] = {
        {"ChipHit", &AudioAssistant::chipHit},
        {"ChipCrush", &AudioAssistant::chipCrush},
        {"BombCrush", &AudioAssistant::bombCrush},
        {"CrossBombCrush", &AudioAssistant::crossBombCrush},
        {"ColorBombCrush", &AudioAssistant::colorBombCrush},
        {"SwapSuccess", &AudioAssistant::swapSuccess},
        {"SwapFailed", &AudioAssistant::swapFailed},
        {"CreateBomb", &AudioAssistant::createBomb},
        {"CreateCrossBomb", &AudioAssistant::createCrossBomb},
        {"CreateColorBomb", &AudioAssistant::createColorBomb},
        {"TimeWarrning", &AudioAssistant::timeWarrning},
        {"YouWin", &AudioAssistant::youWin},
        {"YouLose", &AudioAssistant::youLose},
        {"Buy", &AudioAssistant::buy},
    };
    AudioAssistant& a = AddAudio();
    // Gives each effect one clip named after it, such as "ChipHit-clip", so a name wired to the
    // wrong list shows up as a wrong clip.
    for (auto [name, clips] : table) a.*clips = {std::string(name) + "-clip"};
    // Fails when the player gains an effect that this table lacks, so a new effect cannot go
    // untested.
    EXPECT_EQ(AudioAssistant::data.size(), std::size(table));
    // The names all differ, so none blocks another and no frames are needed between shots.
    for (auto [name, clips] : table) {
        AudioAssistant::Shot(name);
        ASSERT_FALSE(audio().recent().empty()) << name;
        EXPECT_EQ(audio().recent().back().clip, std::string(name) + "-clip");
        EXPECT_EQ(audio().recent().back().effect, name);
    }
    EXPECT_EQ(audio().total(), std::size(table));
}

TEST_F(AudioTest, PicksEveryVariantAboutEquallyAndCountsThemUnderTheEffect) {
    AudioAssistant& a = AddAudio();
    a.chipCrush = {"A", "B", "C"};
    RunFrame();
    // Three variants over 300 shots should give about 100 each, with a standard deviation near 8.
    // The limits of 70 and 130 are more than three deviations away, yet still catch a variant that
    // is favoured or left out.
    for (int i = 0; i < 300; ++i) {
        AudioAssistant::Shot("ChipCrush");
        RunFrames(3);
    }
    EXPECT_EQ(audio().CountOf("ChipCrush"), 300u);
    for (const char* clip : {"A", "B", "C"}) {
        EXPECT_GT(audio().CountOfClip(clip), 70u) << clip;
        EXPECT_LT(audio().CountOfClip(clip), 130u) << clip;
    }
}

TEST_F(AudioTest, ClipsSetAfterCreationAreHeard) {
    // Skips SetUpAudio so that the player starts without clips. The second shot comes in the same
    // frame, so it also proves that the silent first one did not occupy the window.
    AudioAssistant& a = scene().CreateObject("Audio").AddComponent<AudioAssistant>();
    AudioAssistant::Shot("Buy");
    EXPECT_EQ(audio().total(), 0u);
    a.buy = {"Coins"};
    AudioAssistant::Shot("Buy");
    EXPECT_EQ(audio().CountOfClip("Coins"), 1u);
}

TEST_F(AudioTest, AnOverrideOutputTakesTheSoundsInsteadOfTheService) {
    AudioAssistant& a = AddAudio();
    engine::HeadlessAudio other;
    a.output = &other;
    AudioAssistant::Shot("Buy");
    EXPECT_EQ(other.CountOf("Buy"), 1u);
    EXPECT_EQ(audio().total(), 0u);
    // The other recorder is local to this test. The player must let go of it, and the scene must
    // end, before it goes out of scope.
    a.output = nullptr;
    EndScene();
}

// --- Lifetime of the single instance and the static tables ------------------

TEST_F(AudioTest, ADestroyedPlayerLeavesNothingBehind) {
    AudioAssistant& a = AddAudio();
    AudioAssistant::Shot("ChipHit");
    scene().Destroy(&a.gameObject());
    RunFrame();
    EXPECT_EQ(AudioAssistant::main(), nullptr);
    EXPECT_TRUE(AudioAssistant::data.empty()) << "the table pointed into the dead player";
    EXPECT_TRUE(AudioAssistant::mixBuffer.empty());
    AudioAssistant::Shot("ChipCrush");
    AudioAssistant::Shot("ChipHit");
    // The one sound is from before the destruction; the two later shots found no player.
    EXPECT_EQ(audio().total(), 1u);
}

TEST_F(AudioTest, DestroyingAnOlderPlayerKeepsTheNewerOne) {
    AudioAssistant& older = AddAudio("Old");
    AudioAssistant& newer = AddAudio("New");
    newer.chipHit = {"NewHit"};
    // Both players share the static tables, so the older one's teardown must not clear what now
    // belongs to the newer.
    scene().Destroy(&older.gameObject());
    RunFrame();
    EXPECT_EQ(AudioAssistant::main(), &newer);
    AudioAssistant::Shot("ChipHit");
    EXPECT_EQ(audio().CountOfClip("NewHit"), 1u);
    RunSeconds(0.1);
    AudioAssistant::Shot("ChipHit");
    EXPECT_EQ(audio().CountOfClip("NewHit"), 2u) << "the newer player's window still clears";
}

TEST_F(AudioTest, ANewSceneStartsWithCleanTables) {
    AddAudio();
    // A value far from the default, so that the check for 0.05 at the end can only pass if the new
    // scene resets it.
    AudioAssistant::mixBufferClearDelay = 10;
    AudioAssistant::Shot("ChipHit");
    ASSERT_FALSE(AudioAssistant::mixBuffer.empty());
    EndScene();
    AudioAssistant::mixBuffer.push_back("ChipHit");  // as if a player had been lost without its hooks
    engine::Scene next;
    EXPECT_EQ(AudioAssistant::main(), nullptr);
    EXPECT_TRUE(AudioAssistant::data.empty());
    EXPECT_TRUE(AudioAssistant::mixBuffer.empty());
    EXPECT_FLOAT_EQ(AudioAssistant::mixBufferClearDelay, 0.05f);
}

TEST_F(AudioTest, ShowingTheObjectAgainRestartsTheWindow) {
    AudioAssistant& a = AddAudio();
    RunFrame();
    AudioAssistant::Shot("ChipHit");
    // Hides the object while "ChipHit" is still in the window, then switches the component off and
    // on as well. Either path could leave the name stuck or start a second clearing routine.
    a.gameObject().SetActive(false);
    a.gameObject().SetActive(true);
    a.SetEnabled(false);
    a.SetEnabled(true);
    EXPECT_EQ(a.routineCount(), 1u) << "one window routine, never two";
    RunSeconds(0.1);
    AudioAssistant::Shot("ChipHit");
    EXPECT_EQ(audio().CountOf("ChipHit"), 2u);
}

TEST_F(AudioTest, ShotWithoutAPlayerDoesNothing) {
    AudioAssistant::Shot("ChipHit");
    EXPECT_EQ(audio().total(), 0u);
}

// A long cascade with music requests piling up: nothing grows with the length of the run.
TEST_F(AudioTest, StaysBoundedOverALongRun) {
    AudioAssistant& a = AddAudio();
    const char* names[] = {"ChipHit", "ChipCrush", "BombCrush", "SwapSuccess", "CreateBomb", "Buy"};
    size_t most = 0;
    // 36,000 frames, or ten minutes at 60 a second.
    for (int frame = 0; frame < 60 * 600; ++frame) {
        for (const char* n : names) AudioAssistant::Shot(n);
        // Asks for "Field" at frames 0, 60, 120 and "Menu" at 30, 90, 150. A change of track takes
        // about two seconds and a request comes every half second, so several fades can overlap;
        // the limit of six routines leaves room for them and the window routine.
        if (frame % 30 == 0) a.PlayMusic(frame % 60 ? "Menu" : "Field");
        RunFrame();
        most = std::max(most, AudioAssistant::mixBuffer.size());
        ASSERT_LE(a.routineCount(), 6u) << "fades end; only the window routine stays";
    }
    // The window holds a name once at most, so it cannot outgrow the list of names used.
    EXPECT_LE(most, std::size(names));
    EXPECT_LE(audio().recent().size(), 256u);
    EXPECT_LE(audio().musicHistory().size(), 256u);
    // Longer than a full fade out and in, so the last request has finished too.
    RunSeconds(2.5);
    EXPECT_EQ(a.routineCount(), 1u);
}

// --- Music -------------------------------------------------------------------

TEST_F(AudioTest, TheFirstTrackFadesInFromSilenceInASecond) {
    AudioAssistant& a = AddAudio();
    // Below full volume, to show that the fade stops at the player's own setting.
    a.musicVolume = 0.8f;
    a.PlayMusic("Field");
    EXPECT_EQ(a.currentTrack, "Field");
    EXPECT_EQ(audio().musicClip(), "FieldMusic") << "nothing to fade out first";
    EXPECT_TRUE(audio().isMusicPlaying());
    float previous = -1;
    int frames = 0;
    // The window routine runs all the time, so a count above one means a fade is still going. The
    // frame limit ends the loop if a fade never finishes.
    while (a.routineCount() > 1 && frames < 200) {
        EXPECT_GE(audio().musicVolume(), previous);
        EXPECT_LE(audio().musicVolume(), 0.8f);
        previous = audio().musicVolume();
        RunFrame();
        ++frames;
    }
    EXPECT_NEAR(frames, 60, 2);
    EXPECT_FLOAT_EQ(audio().musicVolume(), 0.8f);
    EXPECT_EQ(audio().musicStarts(), 1u);
}

TEST_F(AudioTest, TheSameTrackAgainFadesOutAndInWithoutStopping) {
    AudioAssistant& a = AddAudio();
    a.PlayMusic("Menu");
    RunSeconds(1.2);
    ASSERT_FLOAT_EQ(audio().musicVolume(), 1.0f);
    a.PlayMusic("Menu");
    float lowest = 1;
    int frames = 0;
    while (a.routineCount() > 1 && frames < 300) {
        lowest = std::min(lowest, audio().musicVolume());
        EXPECT_TRUE(audio().isMusicPlaying());
        EXPECT_EQ(audio().musicClip(), "MenuMusic");
        RunFrame();
        ++frames;
    }
    EXPECT_LT(lowest, 0.05f);
    EXPECT_NEAR(frames, 120, 3) << "a second out and a second in";
    EXPECT_FLOAT_EQ(audio().musicVolume(), 1.0f);
    EXPECT_EQ(audio().musicStarts(), 1u) << "the same clip goes on, it is not restarted";
}

TEST_F(AudioTest, ANewTrackReplacesTheOldOnceItHasFadedOut) {
    AudioAssistant& a = AddAudio();
    a.PlayMusic("Menu");
    RunSeconds(1.2);
    a.PlayMusic("Field");
    // The fade out takes one second: at 0.9 s the old clip is still on, almost silent, and 0.2 s
    // later the new one has taken over.
    RunSeconds(0.9);
    EXPECT_EQ(audio().musicClip(), "MenuMusic");
    EXPECT_LT(audio().musicVolume(), 0.2f);
    RunSeconds(0.2);
    EXPECT_EQ(audio().musicClip(), "FieldMusic");
    RunSeconds(1.0);
    EXPECT_FLOAT_EQ(audio().musicVolume(), 1.0f);
    EXPECT_TRUE(audio().isMusicPlaying());
}

TEST_F(AudioTest, OtherTrackNamesFadeTheMusicOutAndStopIt) {
    struct Case {
        const char* track;
        const char* remembered;
    };
    // "Credits" and "menu" have no music, the second because track names are case-sensitive. Both
    // are still remembered as the current track, while the empty name leaves "Menu" remembered.
    for (Case c : {Case{"", "Menu"}, Case{"Credits", "Credits"}, Case{"menu", "menu"}}) {
        SCOPED_TRACE(c.track);
        AudioAssistant& a = AddAudio();
        a.PlayMusic("Menu");
        RunSeconds(1.2);
        a.PlayMusic(c.track);
        EXPECT_EQ(a.currentTrack, c.remembered);
        RunSeconds(0.5);
        EXPECT_TRUE(audio().isMusicPlaying()) << "still fading out";
        RunSeconds(0.6);
        EXPECT_FALSE(audio().isMusicPlaying());
        EXPECT_EQ(audio().musicClip(), "");
        scene().Destroy(&a.gameObject());
        RunFrame();
    }
}

TEST_F(AudioTest, FadesRunOnRealTime) {
    scene().time().SetTimeScale(0);
    AudioAssistant& a = AddAudio();
    a.PlayMusic("Field");
    RunSeconds(1.1);
    EXPECT_FLOAT_EQ(audio().musicVolume(), 1.0f);
}

// --- Mute ---------------------------------------------------------------------

TEST_F(AudioTest, TheStoredSwitchIsReadAtCreation) {
    struct Case {
        int stored;  // -1: absent
        bool muted;
    };
    // Only a stored 1 mutes. A missing key, 0 and even 2 leave the sound on.
    for (Case c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.stored);
        preferences.DeleteAll();
        if (c.stored >= 0) preferences.SetInt("Mute", c.stored);
        AudioAssistant& a = AddAudio();
        EXPECT_EQ(a.mute, c.muted);
        scene().Destroy(&a.gameObject());
        RunFrame();
    }
}

TEST_F(AudioTest, MutedAtStartTheMusicNeverPlaysButEffectsDo) {
    preferences.SetInt("Mute", 1);
    AudioAssistant& a = AddAudio();
    a.PlayMusic("Menu");
    RunSeconds(0.5);
    a.PlayMusic("Field");
    // Three seconds, longer than a whole change of track, checked at each frame so that even a
    // brief start is caught.
    for (int i = 0; i < 180; ++i) {
        ASSERT_FALSE(audio().isMusicPlaying());
        RunFrame();
    }
    EXPECT_EQ(audio().musicStarts(), 0u);
    EXPECT_EQ(a.currentTrack, "Field");
    AudioAssistant::Shot("SwapSuccess");
    EXPECT_EQ(audio().CountOf("SwapSuccess"), 1u);
}

TEST_F(AudioTest, TheMuteButtonTwiceFadesOutAndBackInAndSavesEachTime) {
    AudioAssistant& a = AddAudio();
    a.PlayMusic("Field");
    RunSeconds(1.2);

    a.MuteButton();
    EXPECT_TRUE(a.mute);
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(preferences.GetInt("Mute", -1), 1);
    EXPECT_EQ(preferences.saves, 1) << "saved at once";
    RunSeconds(0.5);
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_LT(audio().musicVolume(), 0.6f);
    RunSeconds(0.6);
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_EQ(a.currentTrack, "Field") << "muting does not forget the track";

    a.MuteButton();
    EXPECT_FALSE(a.mute);
    EXPECT_EQ(preferences.GetInt("Mute", -1), 0);
    EXPECT_EQ(preferences.saves, 2);
    // Waits for the music to return instead of assuming a moment, but gives up after 90 frames, or
    // 1.5 s.
    ASSERT_TRUE(RunUntil([&] { return audio().isMusicPlaying(); }, 90));
    EXPECT_EQ(audio().musicClip(), "FieldMusic");
    RunSeconds(1.1);
    EXPECT_FLOAT_EQ(audio().musicVolume(), 1.0f);
}

TEST_F(AudioTest, TheIconShowsTheSwitch) {
    engine::GameObject& button = scene().CreateObject("MuteButton");
    auto& sprite = button.AddComponent<engine::SpriteRenderer>();
    auto& icon = button.AddComponent<MuteIcon>();
    icon.on = "SoundOn";
    icon.off = "SoundOff";
    icon.UpdateIcon();
    EXPECT_EQ(sprite.sprite, "") << "without a player there is no switch to show";

    preferences.SetInt("Mute", 1);
    AudioAssistant& a = AddAudio();
    // The icon's names speak of sound, not of muting: a mute of 1 shows the "off" picture. No
    // UpdateIcon call is made here, so the change comes from the player.
    EXPECT_EQ(sprite.sprite, "SoundOff") << "refreshed when the player starts";
    a.MuteButton();
    icon.UpdateIcon();
    EXPECT_EQ(sprite.sprite, "SoundOn");
}

}  // namespace
