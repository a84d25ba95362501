// The window backend in SDL's dummy video and audio drivers: events pushed
// into SDL's queue must reach engine::Input as the game reads it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/Renderers.hpp"
#include "platform/Scene.hpp"
#include "platform/sdl/SdlAudio.hpp"
#include "platform/sdl/SdlBackend.hpp"

namespace {

// Each test gets its own scene and a freshly opened 300 by 600 window, so no held key or finger
// carries over. A test pushes raw SDL events, runs one frame of input with Poll and reads what
// came out.
class SdlBackendTest : public testing::Test {
protected:
    // SDL picks its drivers from these variables when it is initialised, so they must be set
    // before SetUp builds the first backend. The render tests below inherit this step.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void SetUp() override {
        engine::SdlWindowOptions options;
        options.width = 300;
        options.height = 600;
        backend_ = std::make_unique<engine::SdlBackend>(nullptr, options);
        ASSERT_TRUE(backend_->isOpen()) << backend_->error();
    }
    void TearDown() override { backend_.reset(); }

    // One call is one frame of input. The reference is to the backend's own Input, so a test that
    // keeps it sees the next frame's state after another Poll, and must not use it once the
    // backend is reset.
    const engine::Input& Poll() {
        backend_->PollInput(scene_);
        return backend_->input();
    }
    // A result of 1 means SDL queued the event; 0 would mean a filter dropped it. The assertion
    // sits in a helper, so a failure leaves only Push and the test runs on.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static SDL_Event Button(Uint32 type, Uint8 button, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = 0;
        return e;
    }
    static SDL_Event KeyEvent(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        return e;
    }
    // x and y are fractions of the window from 0 to 1, unlike the mouse events, which carry
    // pixels.
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    engine::Scene scene_;
    std::unique_ptr<engine::SdlBackend> backend_;
};

TEST_F(SdlBackendTest, ScreenIsTheWindowInPixelsOnADesktop) {
    const engine::Input& in = Poll();
    EXPECT_EQ(in.screenWidth(), 300);
    EXPECT_EQ(in.screenHeight(), 600);
    EXPECT_FALSE(in.isMobilePlatform());
}

TEST_F(SdlBackendTest, MousePressIsMeasuredFromTheBottomLeftAndLastsOneFrame) {
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 100));
    const engine::Input& in = Poll();
    EXPECT_TRUE(in.GetMouseButtonDown(engine::MouseButton::Left));
    EXPECT_FLOAT_EQ(in.mousePosition().x, 30);
    EXPECT_FLOAT_EQ(in.mousePosition().y, 500);
    Poll();
    EXPECT_FALSE(in.GetMouseButtonDown(engine::MouseButton::Left));
    EXPECT_TRUE(in.GetMouseButton(engine::MouseButton::Left));
    Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 100));
    Poll();
    EXPECT_TRUE(in.GetMouseButtonUp(engine::MouseButton::Left));
    EXPECT_FALSE(in.GetMouseButton(engine::MouseButton::Left));
}

TEST_F(SdlBackendTest, FingersArriveInPixelsWithYUpAndEachKeepsItsId) {
    // x is 0.5 * 300 = 150; y is 0.25 * 600 = 150 down from the top, so 600 - 150 = 450 up from
    // the bottom.
    Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    Push(Finger(SDL_FINGERDOWN, 9, 0.1f, 0.9f));
    const engine::Input& in = Poll();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.GetTouch(0).fingerId, 7);
    EXPECT_FLOAT_EQ(in.GetTouch(0).position.x, 150);
    EXPECT_FLOAT_EQ(in.GetTouch(0).position.y, 450);
    EXPECT_EQ(in.GetTouch(0).phase, engine::TouchPhase::Began);
    EXPECT_EQ(in.GetTouch(1).fingerId, 9);
    EXPECT_NEAR(in.GetTouch(1).position.y, 60, 1e-3);
    Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    Poll();
    bool ended = false;
    // Searched by id, so the test does not depend on the lifted finger's place in the list.
    for (const engine::Touch& t : in.touches())
        if (t.fingerId == 7) ended = t.phase == engine::TouchPhase::Ended && std::abs(t.position.y - 300) < 1e-3f;
    EXPECT_TRUE(ended);
}

TEST_F(SdlBackendTest, KeysMapToTheGameKeysAndRepeatsAreNotNewPresses) {
    struct Case {
        SDL_Keycode sdl;
        engine::Key key;
    };
    const Case cases[] = {{SDLK_ESCAPE, engine::Key::Escape},   {SDLK_AC_BACK, engine::Key::Escape},
                          {SDLK_RETURN, engine::Key::Enter},    {SDLK_KP_ENTER, engine::Key::Enter},
                          {SDLK_BACKSPACE, engine::Key::Backspace}, {SDLK_RSHIFT, engine::Key::Shift},
                          {SDLK_F1, engine::Key::F1},           {SDLK_HOME, engine::Key::Home}};
    // Each key goes down, repeats and comes up over three frames. The release matters to the next
    // case too: Escape and Enter each have two SDL keys, and a game key still held could hide the
    // second one's press.
    for (const Case& c : cases) {
        Push(KeyEvent(SDL_KEYDOWN, c.sdl));
        const engine::Input& in = Poll();
        EXPECT_TRUE(in.GetKeyDown(c.key)) << SDL_GetKeyName(c.sdl);
        SDL_Event repeat = KeyEvent(SDL_KEYDOWN, c.sdl);
        repeat.key.repeat = 1;
        Push(repeat);
        Poll();
        EXPECT_FALSE(in.GetKeyDown(c.key)) << SDL_GetKeyName(c.sdl);
        EXPECT_TRUE(in.GetKey(c.key)) << SDL_GetKeyName(c.sdl);
        Push(KeyEvent(SDL_KEYUP, c.sdl));
        Poll();
        EXPECT_TRUE(in.GetKeyUp(c.key)) << SDL_GetKeyName(c.sdl);
    }
}

TEST_F(SdlBackendTest, F3IsTheDebugOverlaysAndNeverReachesTheGame) {
    // The second round shows that the key stays hidden whatever state the first press left behind.
    for (int press = 0; press < 2; ++press) {
        Push(KeyEvent(SDL_KEYDOWN, SDLK_F3));
        const engine::Input& in = Poll();
        EXPECT_FALSE(in.GetKeyDown(engine::Key::F3));
        Push(KeyEvent(SDL_KEYUP, SDLK_F3));
        Poll();
        EXPECT_FALSE(in.GetKeyUp(engine::Key::F3));
    }
}

TEST_F(SdlBackendTest, TypedTextAndWheelReachTheFrame) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof(text.text.text));
    Push(text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Only the precise field is set, so the delta has to come from there, and a flipped wheel
    // reverses its sign: 2 becomes -2.
    wheel.wheel.preciseY = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    Push(wheel);
    const engine::Input& in = Poll();
    EXPECT_EQ(in.inputString(), "h\xC3\xA9");
    EXPECT_FLOAT_EQ(in.mouseScrollDelta().y, -2);
    Poll();
    EXPECT_EQ(in.inputString(), "");
}

TEST_F(SdlBackendTest, ClosingTheWindowAsksToQuit) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Poll();
    EXPECT_TRUE(backend_->quitRequested());
}

// The dummy audio driver opens a working mixer; the music channel keeps the state the game sets.
TEST_F(SdlBackendTest, MusicChannelFollowsTheGame) {
    engine::SdlAudio& audio = backend_->audio();
    EXPECT_TRUE(audio.isOpen());
    audio.PlayMusic();
    EXPECT_FALSE(audio.isMusicPlaying()) << "no clip, nothing plays";
    audio.SetMusicClip("Menu");
    audio.SetMusicVolume(3);
    EXPECT_FLOAT_EQ(audio.musicVolume(), 1);
    audio.PlayMusic();
    // No sound bank was loaded, so this is the state the game asked for, not proof that anything
    // is heard.
    EXPECT_TRUE(audio.isMusicPlaying());
    audio.PlayEffect("Swap", 0.5f);
    audio.SetMusicClip("");
    EXPECT_FALSE(audio.isMusicPlaying());
}

// A scene with a camera, rendered once into a PNG, read back as RGBA.
class SdlRenderTest : public SdlBackendTest {
protected:
    void SetUp() override {
        SdlBackendTest::SetUp();
        camera_ = &scene_.CreateObject("Camera").AddComponent<engine::Camera>();
        // Half the height of the view in world units.
        camera_->orthographicSize = 5;
    }
    // Draws a whole new frame and reads one pixel from its screenshot, so a change to the scene
    // shows up in the next call. The screenshot has to be requested before Render. If the file
    // cannot be loaded, the result is transparent black.
    SDL_Color PixelAt(int x, int yFromTop) {
        const std::string file = testing::TempDir() + "sdl_render_test.png";
        backend_->RequestScreenshot(file);
        backend_->PollInput(scene_);
        backend_->Render(scene_);
        EXPECT_TRUE(backend_->screenshotWritten());
        SDL_Surface* loaded = IMG_Load(file.c_str());
        SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        SDL_Color c{0, 0, 0, 0};
        if (rgba) {
            // Rows are stepped by pitch, as they may be padded beyond width * 4. RGBA32 fixes the
            // order of the bytes in memory as r, g, b, a.
            const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + yFromTop * rgba->pitch + x * 4;
            c = {p[0], p[1], p[2], p[3]};
        }
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(loaded);
        return c;
    }
    engine::Camera* camera_ = nullptr;
};

TEST_F(SdlRenderTest, ASpriteWithoutAPictureIsAQuadOfItsColourWhereTheCameraSeesIt) {
    // 600 px for 10 world units: 60 px a unit; world (1, 2) is 60 px right of and 120 px above the centre.
    auto& object = scene_.CreateObject("Sprite");
    object.transform().SetPosition({1, 2, 0});
    auto& sprite = object.AddComponent<engine::SpriteRenderer>();
    sprite.color = {1, 0, 0, 1};
    // Pixel (210, 180) from the top left; the mirrored check below reads (210, 420).
    const SDL_Color inside = PixelAt(150 + 60, 300 - 120);
    EXPECT_EQ(inside.r, 255);
    EXPECT_EQ(inside.g, 0);
    const SDL_Color mirrored = PixelAt(150 + 60, 300 + 120);
    EXPECT_NE(mirrored.r, 255) << "y must grow upwards in the world";
    sprite.SetEnabled(false);
    EXPECT_NE(PixelAt(150 + 60, 300 - 120).r, 255) << "a disabled renderer is not drawn";
}

TEST_F(SdlRenderTest, AMissingFontMeansNoTextAndOneLogLine) {
    // Closes the fixture's window first; assigning alone would build the second backend while the
    // first was still alive.
    backend_.reset();
    engine::SdlWindowOptions options;
    options.width = 300;
    options.height = 600;
    options.font = options.boldFont = "/nonexistent/font.ttf";
    options.fallbackFont = options.fallbackBoldFont = "/nonexistent/fallback.ttf";
    backend_ = std::make_unique<engine::SdlBackend>(nullptr, options);
    // Cleared once the new backend exists, so the one line counted below has to come from drawing
    // the text.
    engine::Log::Clear();
    auto& text = scene_.CreateObject("Label").AddComponent<engine::TextRenderer>();
    text.text = "Level 1";
    text.fontSize = 1;
    // Called for the frame it draws; the colour is ignored. Text and size both change before the
    // second frame, so neither a new string nor a new size may log the font again.
    PixelAt(0, 0);
    text.text = "Level 2";
    text.fontSize = 2;
    PixelAt(0, 0);
    size_t fontLines = 0;
    for (const engine::LogEntry& e : engine::Log::Recent("Window"))
        if (e.message.find("font") != std::string::npos) ++fontLines;
    EXPECT_EQ(fontLines, 1u);
}

// Synthesis is a static function, so this needs neither a window nor a sound device. The peak must
// pass 3000 of 32767, about a tenth of full scale.
TEST(SdlAudioSynthesis, EachNameHasItsOwnAudibleToneThatEndsInSilence) {
    const auto a = engine::SdlAudio::SynthesiseEffect("Swap");
    const auto b = engine::SdlAudio::SynthesiseEffect("Bomb");
    EXPECT_EQ(a, engine::SdlAudio::SynthesiseEffect("Swap"));
    EXPECT_NE(a, b);
    int peak = 0;
    for (int16_t s : a) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 3000);
    // The last sample is near zero, so the tone does not click.
    EXPECT_LT(std::abs(static_cast<int>(a.back())), 200);
}

}  // namespace
