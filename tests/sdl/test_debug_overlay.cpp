// The debug overlay in SDL's dummy video driver with a software renderer: what it
// draws is read back from the renderer, and its events are handed to it directly.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/DebugPanel.hpp"
#include "platform/Log.hpp"
#include "platform/sdl/DebugOverlay.hpp"

namespace {

using engine::DebugOverlay;
using engine::LogEntry;
using engine::LogLevel;

constexpr int kSize = 400;

class DebugOverlayTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("overlay", 0, 0, kSize, kSize, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(renderer_, nullptr) << SDL_GetError();
        engine::Log::SetSink({});
        engine::Log::Clear();
    }
    void TearDown() override {
        overlay_.reset();  // before the renderer: its font texture belongs to it
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        engine::Log::ResetSink();
        engine::Log::Clear();
    }

    DebugOverlay& Overlay(std::string font = DebugOverlay::kDefaultFont) {
        overlay_ = std::make_unique<DebugOverlay>(window_, renderer_, std::move(font));
        return *overlay_;
    }

    // One frame of a flat game picture with the overlay over it, as read back before presenting.
    std::vector<Uint32> Frame() {
        SDL_SetRenderDrawColor(renderer_, 0x1B, 0x14, 0x40, 0xFF);
        SDL_RenderClear(renderer_);
        std::vector<Uint32> pixels(kSize * kSize);
        overlay_->Draw();
        EXPECT_EQ(SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), kSize * 4), 0)
            << SDL_GetError();
        SDL_RenderPresent(renderer_);
        return pixels;
    }
    static Uint32 Flat() { return 0xFF1B1440u; }
    static size_t Changed(const std::vector<Uint32>& pixels) {
        size_t n = 0;
        for (Uint32 p : pixels) n += p != Flat();
        return n;
    }

    // Errors are drawn in red and nothing else in the overlay is, so red on screen
    // means an error line is in view.
    static size_t RedPixels(const std::vector<Uint32>& pixels) {
        size_t n = 0;
        for (Uint32 p : pixels) n += ((p >> 16) & 0xFF) >= 200 && ((p >> 8) & 0xFF) <= 150 && (p & 0xFF) <= 150;
        return n;
    }

    static SDL_Event Key(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event Button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // A press and a release at one point, each frame drawn: true when the overlay took both.
    bool Click(int x, int y) {
        const bool down = overlay_->HandleEvent(Button(SDL_MOUSEBUTTONDOWN, x, y));
        Frame();
        const bool up = overlay_->HandleEvent(Button(SDL_MOUSEBUTTONUP, x, y));
        Frame();
        EXPECT_EQ(down, up) << "a press and its release go to the same side, at " << x << "," << y;
        return down && up;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<DebugOverlay> overlay_;
};

TEST_F(DebugOverlayTest, HiddenAtFirstItDrawsNothingTakesNothingAndMakesNoContext) {
    DebugOverlay& overlay = Overlay();
    EXPECT_FALSE(overlay.visible());
    EXPECT_FALSE(overlay.wantsFrames());
    engine::Log::Warning("Board", "something to show");
    EXPECT_FALSE(overlay.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 40, 40)));
    EXPECT_FALSE(overlay.HandleEvent(Button(SDL_MOUSEBUTTONUP, 40, 40)));
    EXPECT_FALSE(overlay.HandleEvent(Key(SDL_KEYDOWN, SDLK_SPACE)));
    EXPECT_EQ(Changed(Frame()), 0u);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(DebugOverlayTest, F3TogglesOnItsPressAndNeitherPressNorReleaseReachesTheGame) {
    DebugOverlay& overlay = Overlay();
    struct Step {
        SDL_Event event;
        bool visibleAfter;
    };
    const Step steps[] = {
        {Key(SDL_KEYDOWN, SDLK_F3), true},
        {Key(SDL_KEYDOWN, SDLK_F3, /*repeat=*/true), true},  // held down: no flicker
        {Key(SDL_KEYUP, SDLK_F3), true},
        {Key(SDL_KEYDOWN, SDLK_F3), false},
        {Key(SDL_KEYUP, SDLK_F3), false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_TRUE(overlay.HandleEvent(steps[i].event)) << "step " << i;
        EXPECT_EQ(overlay.visible(), steps[i].visibleAfter) << "step " << i;
        EXPECT_EQ(overlay.wantsFrames(), steps[i].visibleAfter) << "step " << i;
    }
}

TEST_F(DebugOverlayTest, ShownItDrawsOverTheGameAndHiddenAgainItStops) {
    DebugOverlay& overlay = Overlay();
    engine::Log::Error("Session", "level file missing");
    engine::DebugPanel::Log("Animate", "Session", 2);
    overlay.SetVisible(true);
    const std::vector<Uint32> shown = Frame();
    // The window sits at the top left; the far corner is still the game's.
    EXPECT_GT(Changed(shown), static_cast<size_t>(kSize * kSize / 10));
    EXPECT_NE(shown[10 * kSize + 10], Flat());
    EXPECT_EQ(shown[(kSize - 2) * kSize + kSize - 2], Flat());
    overlay.SetVisible(false);
    EXPECT_EQ(Changed(Frame()), 0u);
}

TEST_F(DebugOverlayTest, WithoutItsFontItFallsBackToImGuisOwnAndSaysWhy) {
    const std::filesystem::path notAFont = std::filesystem::temp_directory_path() / "tessaroo_overlay_not_a_font.ttf";
    std::ofstream(notAFont) << "plain text, no glyphs here";
    const std::string cases[] = {"/nonexistent/Missing.ttf", notAFont.string()};
    for (const std::string& font : cases) {
        engine::Log::Clear();
        Overlay(font).SetVisible(true);
        EXPECT_GT(Changed(Frame()), static_cast<size_t>(kSize * kSize / 10)) << font;
        const std::vector<LogEntry> said = engine::Log::Recent("Debug");
        ASSERT_EQ(said.size(), 1u) << font;
        EXPECT_EQ(said[0].level, LogLevel::Warning);
        EXPECT_NE(said[0].message.find(font), std::string::npos) << said[0].message;
    }
    std::filesystem::remove(notAFont);
}

TEST_F(DebugOverlayTest, PressesOverItsWindowAreItsOwnAndPressesElsewhereAreTheGames) {
    DebugOverlay& overlay = Overlay();
    overlay.SetVisible(true);
    Frame();
    EXPECT_TRUE(Click(60, 120));
    EXPECT_FALSE(Click(200, 380));

    // A drag the game began stays the game's over the overlay, release included.
    EXPECT_FALSE(overlay.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 200, 380)));
    EXPECT_FALSE(overlay.HandleEvent(Motion(60, 120)));
    Frame();
    EXPECT_FALSE(overlay.HandleEvent(Button(SDL_MOUSEBUTTONUP, 60, 120)));

    // Hovering and scrolling over it are its own; elsewhere they are not.
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    EXPECT_TRUE(overlay.HandleEvent(Motion(60, 120)));
    EXPECT_TRUE(overlay.HandleEvent(wheel));
    EXPECT_FALSE(overlay.HandleEvent(Motion(200, 380)));
    EXPECT_FALSE(overlay.HandleEvent(wheel));

    // With no field being typed in, keys are the game's.
    EXPECT_FALSE(overlay.HandleEvent(Key(SDL_KEYDOWN, SDLK_SPACE)));
    EXPECT_FALSE(overlay.HandleEvent(Key(SDL_KEYUP, SDLK_SPACE)));
}

// ImGui acts on the events it is given (not on SDL's own idea of the mouse, which
// queued events do not change): its window follows a drag of the title bar.
TEST_F(DebugOverlayTest, DraggingTheTitleBarMovesTheWindowAndWhatItCovers) {
    DebugOverlay& overlay = Overlay();
    overlay.SetVisible(true);
    Frame();
    EXPECT_TRUE(overlay.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 120, 16)));
    Frame();
    EXPECT_TRUE(overlay.HandleEvent(Motion(120, 166)));
    Frame();
    EXPECT_TRUE(overlay.HandleEvent(Button(SDL_MOUSEBUTTONUP, 120, 166)));
    Frame();

    EXPECT_FALSE(Click(120, 40));   // where the title bar was
    EXPECT_TRUE(Click(120, 380));   // where the window reaches now
    EXPECT_TRUE(overlay.visible());
}

TEST_F(DebugOverlayTest, ItsCloseButtonHidesIt) {
    DebugOverlay& overlay = Overlay();
    overlay.SetVisible(true);
    Frame();
    // The window's right edge is 8 points in from the screen's; the cross sits at the end of its title bar.
    Click(kSize - 8 - 12, 16);
    EXPECT_FALSE(overlay.visible());
    EXPECT_EQ(Changed(Frame()), 0u);
}

TEST_F(DebugOverlayTest, TheLogFollowsNewLinesOnlyWhileScrolledToTheBottom) {
    for (int i = 0; i < 80; ++i) engine::Log::Info("Board", "swap " + std::to_string(i));
    engine::Log::Error("Session", "the newest line");
    DebugOverlay& overlay = Overlay();
    overlay.SetVisible(true);
    Frame();
    Frame();
    EXPECT_GT(RedPixels(Frame()), 0u) << "the newest line is in view";

    // Scrolled up, it stays where the reader left it.
    EXPECT_TRUE(overlay.HandleEvent(Motion(200, 150)));
    Frame();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(overlay.HandleEvent(wheel));
    Frame();
    EXPECT_EQ(RedPixels(Frame()), 0u);
    engine::Log::Error("Session", "newer still");
    Frame();
    EXPECT_EQ(RedPixels(Frame()), 0u);
}

TEST_F(DebugOverlayTest, WhileItsTextFilterIsTypedInKeysAreItsOwnAndFilterTheLog) {
    engine::Log::Info("Board", "swap 3x4");
    engine::Log::Error("Session", "level file missing");
    DebugOverlay& overlay = Overlay();
    overlay.SetVisible(true);
    Frame();
    EXPECT_GT(RedPixels(Frame()), 0u);

    EXPECT_TRUE(Click(kSize - 60, 91));  // the text field ends the filter line, on the right
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "swap", sizeof(text.text.text));
    EXPECT_TRUE(overlay.HandleEvent(text));
    EXPECT_TRUE(overlay.HandleEvent(Key(SDL_KEYDOWN, SDLK_SPACE)));
    EXPECT_TRUE(overlay.HandleEvent(Key(SDL_KEYUP, SDLK_SPACE)));
    Frame();
    EXPECT_EQ(RedPixels(Frame()), 0u) << "only the swap is shown";

    // A press on the game ends the typing; keys are the game's again.
    EXPECT_FALSE(Click(200, 380));
    EXPECT_FALSE(overlay.HandleEvent(Key(SDL_KEYDOWN, SDLK_SPACE)));
    EXPECT_FALSE(overlay.HandleEvent(Key(SDL_KEYUP, SDLK_SPACE)));
}

TEST(LogFilterTest, ShowsTheEntriesOfTheCategoryAtOrAboveTheLevelThatMatchTheText) {
    const std::vector<LogEntry> log = {
        {LogLevel::Information, "Board", "swap 3x4 with 3x5"},
        {LogLevel::Warning, "Board", "no moves left, shuffling"},
        {LogLevel::Error, "Session", "Level file missing"},
        {LogLevel::Information, "Session", "level 7 started"},
        {LogLevel::Warning, "Audio", "no sound device"},
        {LogLevel::Information, "", "said with no category"},
    };
    struct Case {
        std::optional<std::string> category;
        LogLevel minimum;
        std::string text;
        std::vector<size_t> shown;
    };
    const Case cases[] = {
        {std::nullopt, LogLevel::Information, "", {0, 1, 2, 3, 4, 5}},
        {"Board", LogLevel::Information, "", {0, 1}},
        {"", LogLevel::Information, "", {5}},
        {std::nullopt, LogLevel::Warning, "", {1, 2, 4}},
        {std::nullopt, LogLevel::Error, "", {2}},
        {"Session", LogLevel::Warning, "", {2}},
        {"Board", LogLevel::Error, "", {}},
        {"Nobody", LogLevel::Information, "", {}},
        {std::nullopt, LogLevel::Information, "level", {2, 3}},    // case ignored
        {std::nullopt, LogLevel::Information, "LEVEL 7", {3}},
        {std::nullopt, LogLevel::Information, "-level", {0, 1, 4, 5}},
        {std::nullopt, LogLevel::Information, "swap,sound", {0, 4}},
        {std::nullopt, LogLevel::Information, "no,-moves", {4, 5}},  // hiding wins wherever it is written
        {std::nullopt, LogLevel::Information, "-moves,no", {4, 5}},
        {std::nullopt, LogLevel::Information, "Session", {}},  // the text is looked for in messages only
        {"Session", LogLevel::Information, "started", {3}},
    };
    for (const Case& c : cases) {
        const engine::LogFilter filter{c.category, c.minimum, c.text};
        EXPECT_EQ(engine::FilterLog(log, filter), c.shown)
            << (c.category ? *c.category : "all") << " / " << engine::ToString(c.minimum) << " / \"" << c.text << "\"";
    }
}

TEST(DebugValueGroupsTest, GroupsKeepFirstSeenOrderWhateverOrderTheEntriesComeIn) {
    const std::vector<engine::DebugPanel::Entry> entries = {
        {"Session", "Animate", "0"}, {"Frame", "Fps", "60"},         {"Session", "Matching", "1"},
        {"Frame", "Draws", "12"},    {"Session", "Gravity", "true"},
    };
    const std::vector<engine::DebugValueGroup> groups = engine::GroupDebugValues(entries);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Session");
    EXPECT_EQ(groups[0].values, (std::vector<std::pair<std::string, std::string>>{
                                    {"Animate", "0"}, {"Matching", "1"}, {"Gravity", "true"}}));
    EXPECT_EQ(groups[1].name, "Frame");
    EXPECT_EQ(groups[1].values, (std::vector<std::pair<std::string, std::string>>{{"Fps", "60"}, {"Draws", "12"}}));
    EXPECT_TRUE(engine::GroupDebugValues({}).empty());
}

}  // namespace
