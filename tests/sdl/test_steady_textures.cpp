#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/sdl/SteadyTextures.hpp"

namespace {

class SteadyTexturesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        SDL_Quit();
    }
    // Counts what it makes.
    SDL_Texture* Make() {
        ++made;
        return SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    }

    int made = 0;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

TEST_F(SteadyTexturesTest, AKeyIsMadeInItsTenthFrameAndKeptThen) {
    engine::SteadyTextures cache(4);
    auto make = [this] { return Make(); };
    for (uint64_t frame = 1; frame <= 9; ++frame) {
        // Asked twice a frame (two pieces of one size): still one frame of asking.
        EXPECT_EQ(cache.Get("Stone@40", frame, make), nullptr);
        EXPECT_EQ(cache.Get("Stone@40", frame, make), nullptr);
    }
    SDL_Texture* texture = cache.Get("Stone@40", 10, make);
    ASSERT_NE(texture, nullptr);
    for (uint64_t frame = 11; frame < 20; ++frame) EXPECT_EQ(cache.Get("Stone@40", frame, make), texture);
    EXPECT_EQ(made, 1);
    cache.Clear();
}

TEST_F(SteadyTexturesTest, ASizeThatOnlyPassesThroughIsNeverMade) {
    engine::SteadyTextures cache(4);
    auto make = [this] { return Make(); };
    // A camera gliding in: a new width every frame.
    for (uint64_t frame = 1; frame <= 30; ++frame)
        EXPECT_EQ(cache.Get("Stone@" + std::to_string(frame), frame, make), nullptr);
    EXPECT_EQ(made, 0);
}

TEST_F(SteadyTexturesTest, APulsingSizeIsNeverMadeHoweverOftenItComesBack) {
    engine::SteadyTextures cache(4);
    auto make = [this] { return Make(); };
    // A pulsing button: six widths in turn, each for one frame, for ten seconds.
    for (uint64_t frame = 1; frame <= 600; ++frame)
        EXPECT_EQ(cache.Get("Play@" + std::to_string(100 + frame % 6), frame, make), nullptr);
    EXPECT_EQ(made, 0);
}

TEST_F(SteadyTexturesTest, AFewAreMadeAFrameAndAFailureIsNotTriedAgain) {
    engine::SteadyTextures cache(2);
    auto make = [this] { return Make(); };
    for (uint64_t frame = 1; frame <= 9; ++frame)
        for (const char* key : {"a", "b", "c"}) cache.Get(key, frame, make);
    int ready = 0;
    for (const char* key : {"a", "b", "c"}) ready += cache.Get(key, 10, make) != nullptr;
    EXPECT_EQ(ready, 2) << "two a frame";
    EXPECT_NE(cache.Get("c", 11, make), nullptr) << "the third in the next frame";

    int failures = 0;
    auto fail = [&failures]() -> SDL_Texture* {
        ++failures;
        return nullptr;
    };
    for (uint64_t frame = 1; frame <= 20; ++frame) EXPECT_EQ(cache.Get("broken", frame, fail), nullptr);
    EXPECT_EQ(failures, 1);
    cache.Clear();
}

// Textures that left the screen go after a while; what an idle screen still shows stays,
// however long it idles (nothing is drawn then, so frames stand still while time runs).
TEST_F(SteadyTexturesTest, EvictDropsOnlyTexturesThatLeftTheScreenLongAgo) {
    struct Case {
        const char* what;
        uint64_t lastAsked;  // drawn frame the key was last asked for
        double askedAt;      // and when, by the clock
        bool kept;
    };
    // Now: drawn frame 30, time 10 s; the limit is 3 s.
    const Case cases[] = {
        {"left the screen 5 s ago", 20, 5.0, false},
        {"left the screen 1 s ago", 20, 9.0, true},
        {"on an idle screen for 5 s", 30, 5.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SteadyTextures cache(4);
        auto make = [this] { return Make(); };
        cache.SetClock(c.askedAt);
        for (uint64_t frame = c.lastAsked - 9; frame <= c.lastAsked; ++frame) cache.Get("Panel@300", frame, make);
        cache.SetClock(10.0);
        EXPECT_EQ(cache.Evict(30, 3.0), !c.kept);
        cache.SetClock(10.0);
        const int before = made;
        // Asked again: a kept texture is simply there; a dropped one starts over.
        EXPECT_EQ(cache.Get("Panel@300", 31, make) != nullptr, c.kept);
        EXPECT_EQ(made, before);
        cache.Clear();
    }
}

}  // namespace
