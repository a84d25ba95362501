// The whole game drawn in the real window backend (SDL's dummy driver), checked by
// its pixels: where the board's furniture lands, and what fills a window of any shape.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/FieldAssistant.hpp"
#include "board/LevelFile.hpp"
#include "content/GameScene.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/UIServer.hpp"
#include "platform/Camera.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/sdl/SdlUi.hpp"
#include "platform/sdl/SvgPictures.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"
#include "pieces/Lightning.hpp"
#include "board/Chip.hpp"
#include "board/Slot.hpp"
#include "session/ControlAssistant.hpp"
#include "session/SessionAssistant.hpp"

#ifndef TESSAROO_CONTENT_DIR
#define TESSAROO_CONTENT_DIR "content"
#endif

namespace {

struct Shot {
    SDL_Surface* surface = nullptr;
    Shot() = default;
    explicit Shot(SDL_Surface* s) : surface(s) {}
    Shot(Shot&& o) noexcept : surface(std::exchange(o.surface, nullptr)) {}
    ~Shot() {
        if (surface) SDL_FreeSurface(surface);
    }
    int w() const { return surface->w; }
    int h() const { return surface->h; }
    // y from the top, as the file has it.
    SDL_Color At(int x, int y) const {
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

int Distance(SDL_Color a, SDL_Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The game in a window of the given size, with these levels on its map.
class GameWindow {
public:
    GameWindow(int width, int height, const std::vector<std::string>& levels, std::function<double()> clock = {}) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine::Random::Seed(7);
        engine::SdlWindowOptions options;
        options.width = width;
        options.height = height;
        options.fixedStep = 1.0 / 60.0;
        options.frameCap = 0;
        options.skipUnchangedFrames = false;
        options.clock = std::move(clock);
        pictures_ = std::make_unique<engine::SvgPictures>(std::filesystem::path(TESSAROO_CONTENT_DIR) / "art",
                                                          static_cast<float>(width) / 6.0f);
        backend_ = std::make_unique<engine::SdlBackend>(pictures_.get(), options);
        scene_ = std::make_unique<engine::Scene>();
        engine::Services& services = scene_->CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &preferences_;
        services.audio = &backend_->audio();
        services.input = &backend_->input();
        std::vector<LevelProfile> profiles;
        for (const std::string& json : levels) {
            LevelLoadResult loaded = ParseLevel(json, "test level");
            if (!loaded.profile) throw std::runtime_error(loaded.error);
            profiles.push_back(*loaded.profile);
        }
        BuildGameScene(*scene_, profiles);
        Until([] { return PanelsIdle(); });
    }
    ~GameWindow() {
        scene_.reset();
        backend_.reset();
    }

    bool open() const { return backend_->isOpen(); }
    int pixelHeight() const { return backend_->pixelHeight(); }
    engine::Scene& scene() { return *scene_; }
    const engine::SdlBackend& backend() const { return *backend_; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene_->RunFrame(*backend_);
    }
    bool Until(const std::function<bool()>& done, int limit = 60 * 30) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            scene_->RunFrame(*backend_);
        }
        return done();
    }
    static bool PanelsIdle() { return CPanel::uiAnimation <= 0 && UIServer::main() && !UIServer::main()->busy(); }

    bool ShowPage(const std::string& page) {
        UIServer::main()->ShowPage(page);
        return Until([] { return PanelsIdle(); });
    }
    // Level n chosen on the map and started from its popup; true once its board is at rest in view.
    bool StartLevel(int n) {
        if (!ShowPage("LevelList")) return false;
        auto it = LevelButton::all.find(n);
        if (it == LevelButton::all.end()) return false;
        it->second->OnClick();
        if (!Until([] { return PanelsIdle(); })) return false;
        engine::GameObject* start = scene_->Find("StartButton");
        if (!start || !start->GetComponent<engine::Button>()->Click()) return false;
        Frames(60);
        int quiet = 0;
        return Until([&] { return (quiet = SessionAssistant::main()->CanIWait() ? quiet + 1 : 0) > 6; });
    }

    // The next frame as the window draws it.
    Shot Screenshot() {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("tessaroo-window-" + std::to_string(getpid()) + ".png")).string();
        backend_->RequestScreenshot(file);
        Frames(1);
        SDL_Surface* raw = IMG_Load(file.c_str());
        if (const char* keep = std::getenv("TESSAROO_KEEP_SHOT")) std::filesystem::copy_file(file, std::string(keep) + std::to_string(shots_++) + ".png", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(file);
        if (!raw) return Shot{};
        Shot shot(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(raw);
        return shot;
    }

    // A cell's centre in the screenshot's pixels (y from the top).
    engine::Vector2 CellPixel(float x, float y) const {
        const FieldAssistant& board = *FieldAssistant::main();
        const engine::Camera& camera = *ControlAssistant::main()->controlCamera;
        const engine::Vector3 a = board.SlotPosition(0, 0), b = board.SlotPosition(1, 1);
        const engine::Vector3 world(a.x + (b.x - a.x) * x, a.y + (b.y - a.y) * y, 0);
        const engine::Vector2 p = camera.WorldToScreenPoint(world);
        return {p.x, static_cast<float>(backend_->pixelHeight()) - p.y};
    }

private:
    inline static int shots_ = 0;
    engine::MemoryPreferences preferences_;
    std::unique_ptr<engine::SvgPictures> pictures_;
    std::unique_ptr<engine::SdlBackend> backend_;
    std::unique_ptr<engine::Scene> scene_;
};

std::string WallLevel(bool walls) {
    // The middle cell of a 5 x 5 board, fenced on all four sides.
    const std::string v = walls ? R"(, "wallV": [".....", ".....", ".||..", ".....", "....."])" : "";
    const std::string h = walls ? R"(, "wallH": [".....", ".._..", ".._..", ".....", "....."])" : "";
    return R"({"width": 5, "height": 5, "chipCount": 5, "moveCount": 10)" + v + h + "}";
}

// The walls fence cell (2, 2) on each side. Drawn on a board that is the same but for the
// walls, every pixel that differs must lie on one of the cell's four edges, in a thin band
// along it, and each edge must be covered most of its length.
TEST(GameWindowPictures, EachWallLiesOnTheEdgeBetweenItsTwoCells) {
    auto draw = [](bool walls, engine::Vector2& centre, float& cell) {
        GameWindow window(540, 960, {WallLevel(walls)});
        EXPECT_TRUE(window.open());
        EXPECT_TRUE(window.StartLevel(1));
        centre = window.CellPixel(2, 2);
        cell = window.CellPixel(3, 2).x - centre.x;
        return window.Screenshot();
    };
    engine::Vector2 centre;
    float cell = 0;
    Shot bare = draw(false, centre, cell);
    Shot fenced = draw(true, centre, cell);
    ASSERT_TRUE(bare.surface && fenced.surface);
    ASSERT_GT(cell, 20);
    // Edge k: left, right, below, above the middle cell; coverage in tenths of its length.
    int covered[4][10] = {};
    long off = 0, on = 0;
    for (int y = 0; y < fenced.h(); ++y)
        for (int x = 0; x < fenced.w(); ++x) {
            if (Distance(bare.At(x, y), fenced.At(x, y)) <= 60) continue;
            const float dx = (static_cast<float>(x) - centre.x) / cell, dy = (static_cast<float>(y) - centre.y) / cell;
            int edge = -1;
            float along = 0;
            if (std::abs(std::abs(dx) - 0.5f) < 0.12f && std::abs(dy) < 0.5f) edge = dx < 0 ? 0 : 1, along = dy;
            else if (std::abs(std::abs(dy) - 0.5f) < 0.12f && std::abs(dx) < 0.5f) edge = dy > 0 ? 2 : 3, along = dx;
            if (edge < 0) {
                ++off;
                continue;
            }
            ++on;
            covered[edge][std::clamp(static_cast<int>((along + 0.5f) * 10), 0, 9)] = 1;
        }
    EXPECT_GT(on, 0) << "no wall is drawn";
    EXPECT_LT(off, on / 20 + 1) << off << " wall pixels lie off the cell's edges (" << on << " on them)";
    const char* names[4] = {"left", "right", "below", "above"};
    for (int e = 0; e < 4; ++e) {
        int tenths = 0;
        for (int t : covered[e]) tenths += t;
        EXPECT_GE(tenths, 7) << "the wall " << names[e] << " covers " << tenths << " tenths of its edge";
    }
}

int Brightness(SDL_Color c) { return c.r + c.g + c.b; }

// The score bar's stars stand on the dark head-up plate: before the score reaches them they
// must still show, as a light outline, not as dark shapes lost on the plate.
TEST(GameWindowPictures, TheScoreBarsEmptyStarsShowOnTheDarkPlate) {
    GameWindow window(540, 960, {WallLevel(false)});
    ASSERT_TRUE(window.StartLevel(1));
    Shot shot = window.Screenshot();
    ASSERT_TRUE(shot.surface);
    int stars = 0;
    std::function<void(engine::GameObject&)> walk = [&](engine::GameObject& o) {
        if (!o.activeInHierarchy()) return;
        if (o.name() == "Star" && o.parent() && o.parent()->name().rfind("Notch", 0) == 0) {
            ++stars;
            const engine::Rect r = o.GetComponent<engine::RectTransform>()->screenRect();
            // The cream notch the star stands on is no part of the star.
            const engine::Rect notch = o.parent()->GetComponent<engine::RectTransform>()->screenRect();
            long light = 0, all = 0;
            for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max().y); ++y)
                for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max().x); ++x) {
                    if (x >= notch.min.x - 1 && x <= notch.max().x + 1) continue;
                    ++all;
                    light += Brightness(shot.At(x, window.pixelHeight() - 1 - y)) > 560;
                }
            EXPECT_GT(light, all / 12) << o.parent()->name() << ": " << light << " light pixels of " << all;
        }
        for (engine::GameObject* child : o.children()) walk(*child);
    };
    for (engine::GameObject* root : window.scene().roots()) walk(*root);
    EXPECT_EQ(stars, 3);
}

// A colour bomb's bolt must read on a phone: a band a good share of a cell wide, with a core
// clearly lighter than the bolt's colour, not a thin line of that colour.
TEST(GameWindowPictures, ABoltIsAWideGlowWithALightCore) {
    GameWindow window(540, 960, {WallLevel(false)});
    ASSERT_TRUE(window.StartLevel(1));
    Shot bare = window.Screenshot();
    engine::GameObject& from = FieldAssistant::main()->GetSlot(0, 2)->gameObject();
    engine::GameObject& to = FieldAssistant::main()->GetSlot(4, 2)->gameObject();
    Lightning& bolt = *Lightning::CreateLightning(3, &from, &to, Chip::colors[0]);
    bolt.frequency = 0;  // a straight bolt: its bends keep their first, zero, offsets
    window.Frames(2);
    Shot lit = window.Screenshot();
    ASSERT_TRUE(bare.surface && lit.surface);
    const float cell = window.CellPixel(3, 2).x - window.CellPixel(2, 2).x;
    const SDL_Color colour{static_cast<Uint8>(Chip::colors[0].r * 255), static_cast<Uint8>(Chip::colors[0].g * 255),
                           static_cast<Uint8>(Chip::colors[0].b * 255), 255};
    // Across the bolt on the edges between cells, where the tiles under it are plain.
    for (const float across : {1.5f, 2.5f}) {
        const engine::Vector2 at = window.CellPixel(across, 2);
        const int x = static_cast<int>(at.x);
        int band = 0, brightest = 0;
        for (int y = static_cast<int>(at.y - cell); y < static_cast<int>(at.y + cell); ++y) {
            if (Distance(bare.At(x, y), lit.At(x, y)) <= 40) continue;
            ++band;
            brightest = std::max(brightest, Brightness(lit.At(x, y)));
        }
        EXPECT_GE(band, cell / 5) << "the bolt is " << band << " px wide on a " << cell << " px cell";
        EXPECT_GT(brightest, Brightness(colour) + 150) << "no light core";
    }
}

struct ShapeCase {
    const char* name;
    int width, height;
};

// The window skips the backdrop and the world under a full-screen opaque menu backdrop;
// the board's screen shows its world, so it must never count as covered.
TEST(GameWindowPictures, OnlyScreensWithAnOpaqueFullScreenBackdropHideTheWorld) {
    GameWindow window(540, 960, {WallLevel(false)});
    ASSERT_TRUE(window.open());
    const engine::SvgPictures art(std::filesystem::path(TESSAROO_CONTENT_DIR) / "art", 24.0f, 0.7f, 1);
    auto opaque = [&art](const std::string& id) {
        const engine::Image* img = art.Find(id);
        if (!img) return false;
        for (size_t i = 3; i < img->rgba.size(); i += 4)
            if (img->rgba[i] != 255) return false;
        return true;
    };
    auto none = [](const std::string&) { return false; };
    ASSERT_TRUE(window.ShowPage("MainMenu"));
    window.Frames(30);  // its slide in over
    auto covered = [&](const std::function<bool(const std::string&)>& isOpaque) {
        return engine::UiCoversScreen(window.scene(), 540, window.pixelHeight(), isOpaque);
    };
    EXPECT_TRUE(covered(opaque)) << "the main menu";
    EXPECT_FALSE(covered(none)) << "a backdrop with see-through pixels hides nothing";
    ASSERT_TRUE(window.StartLevel(1));
    EXPECT_FALSE(covered(opaque)) << "the board in play";
}

// Textures that left the screen are dropped a few seconds later and made again from the
// pictures when their screen comes back: it must look as it did.
TEST(GameWindowPictures, AScreenShownAgainAfterItsTexturesWereDroppedLooksTheSame) {
    double now = 0;
    GameWindow window(540, 960, {WallLevel(false)}, [&now] { return now; });
    ASSERT_TRUE(window.open());
    ASSERT_TRUE(window.ShowPage("MainMenu"));
    window.Frames(30);
    Shot before = window.Screenshot();
    ASSERT_TRUE(before.surface);
    ASSERT_TRUE(window.ShowPage("LevelList"));
    window.Frames(30);
    const uint64_t dropped = window.backend().stats().dropped;
    now += 10;  // the menu's textures have not been drawn for ten seconds
    window.Frames(5);
    EXPECT_GT(window.backend().stats().dropped, dropped) << "the menu's textures went";
    ASSERT_TRUE(window.ShowPage("MainMenu"));
    window.Frames(30);
    Shot after = window.Screenshot();
    ASSERT_TRUE(after.surface);
    int differing = 0;
    for (int y = 0; y < before.h(); ++y)
        for (int x = 0; x < before.w(); ++x) differing += Distance(before.At(x, y), after.At(x, y)) > 12;
    EXPECT_LT(differing, before.w() * before.h() / 1000) << "pixels that changed";
}

// Named in test listings (and so in ctest) by the case, not by its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class WindowShapes : public testing::TestWithParam<ShapeCase> {};

// Whatever the window's shape, every screen fills it: no column or row at the window's
// edges is one flat colour, as letterbox bars and a flat play backdrop were.
TEST_P(WindowShapes, EveryScreenFillsTheWindowWithItsBackdrop) {
    const ShapeCase shape = GetParam();
    GameWindow window(shape.width, shape.height, {WallLevel(false)});
    ASSERT_TRUE(window.open());
    // A bar: a side column of one flat colour, or a bottom row of the window's bare clear colour
    // (a backdrop's vertical gradient makes its own top and bottom rows nearly flat).
    auto barred = [](const Shot& s) {
        auto flat = [&](int x0, int y0, int dx, int dy, int n, const SDL_Color* colour) {
            const SDL_Color first = colour ? *colour : s.At(x0, y0);
            for (int i = 0; i < n; ++i)
                if (Distance(first, s.At(x0 + dx * i, y0 + dy * i)) > 12) return false;
            return true;
        };
        const SDL_Color clear{0x1B, 0x14, 0x40, 0xFF};
        return flat(0, 0, 0, 1, s.h(), nullptr) || flat(s.w() - 1, 0, 0, 1, s.h(), nullptr) ||
               flat(0, s.h() - 1, 1, 0, s.w(), &clear);
    };
    Shot menu = window.Screenshot();
    ASSERT_TRUE(menu.surface);
    EXPECT_FALSE(barred(menu)) << "the main menu";
    ASSERT_TRUE(window.ShowPage("LevelList"));
    Shot map = window.Screenshot();
    EXPECT_FALSE(barred(map)) << "the map";
    ASSERT_TRUE(window.StartLevel(1));
    Shot play = window.Screenshot();
    EXPECT_FALSE(barred(play)) << "the board at rest";
}

INSTANTIATE_TEST_SUITE_P(Shapes, WindowShapes,
                         testing::Values(ShapeCase{"Portrait", 540, 960}, ShapeCase{"Square", 700, 700},
                                         ShapeCase{"Landscape", 960, 540}, ShapeCase{"Tall", 400, 960}),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

}  // namespace
