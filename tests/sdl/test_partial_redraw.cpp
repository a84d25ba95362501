// Drawing a frame only where it differs from the last one: where the differences are found
// (engine::FindDamage over two draw lists), and the game drawn that way against the same game
// drawn whole, pixel for pixel.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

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
#include "platform/sdl/Damage.hpp"
#include "platform/sdl/DrawList.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/sdl/SvgPictures.hpp"
#include "platform/ui/Button.hpp"
#include "session/ControlAssistant.hpp"
#include "session/SessionAssistant.hpp"

#ifndef TESSAROO_CONTENT_DIR
// Used only when the build gives no folder of its own. It is relative, so the program must then be
// started from a directory that holds content.
#define TESSAROO_CONTENT_DIR "content"
#endif

namespace {

// ---- Where two frames differ ----

// One thing drawn: an id and its ops, fills on whole pixels (exact) or a triangle (which a
// clip could alter, so it must never be cut).
struct Thing {
    // An index into kIds, so 0 to 15. The same id in both frames makes it the same thing to
    // FindDamage.
    int id;
    SDL_FRect place;
    bool triangle = false;
    SDL_Color colour{200, 40, 40, 255};
};

// Only the addresses matter: each element's address is an item's identity, and both lists take
// theirs from this one array so that a thing can be matched across frames. The values are never
// read.
const int kIds[16] = {};

// Each thing becomes one item with one drawing op, in vector order. That order is the drawing
// order, which the swapped case relies on.
void Record(engine::DrawList& list, const std::vector<Thing>& things, int width = 400, int height = 400) {
    list.Begin(width, height);
    for (const Thing& t : things) {
        list.BeginItem(&kIds[t.id]);
        if (t.triangle) {
            const SDL_FRect& p = t.place;
            // A right triangle whose bounding box is exactly place, so a case can give the box as
            // the area that must be redrawn whole.
            const SDL_Vertex v[3] = {{{p.x, p.y}, t.colour, {0, 0}},
                                     {{p.x + p.w, p.y}, t.colour, {0, 0}},
                                     {{p.x, p.y + p.h}, t.colour, {0, 0}}};
            list.Geometry(v, 3);
        } else {
            list.SetDrawColor(t.colour);
            list.FillRects(&t.place, 1);
        }
    }
}

// True only if a single rectangle holds all of r. Two rectangles that cover it together do not
// count, which is stricter than asking whether every pixel is redrawn.
bool Covers(const std::vector<SDL_Rect>& rects, const SDL_Rect& r) {
    for (const SDL_Rect& d : rects)
        if (r.x >= d.x && r.y >= d.y && r.x + r.w <= d.x + d.w && r.y + r.h <= d.y + d.h) return true;
    return false;
}

// Rectangles that merely share an edge do not touch: {0, 0, 10, 10} and {10, 0, 5, 5} have no
// pixel in common.
bool Touches(const std::vector<SDL_Rect>& rects, const SDL_Rect& r) {
    for (const SDL_Rect& d : rects)
        if (SDL_HasIntersection(&d, &r)) return true;
    return false;
}

// The casts cut off fractions, so the result is exact only for whole-pixel places, which all the
// cases use.
SDL_Rect Pixels(const SDL_FRect& r) {
    return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w), static_cast<int>(r.h)};
}

struct DamageCase {
    const char* name;
    std::vector<Thing> before, now;
    // When this is true the two lists below are not looked at, since everything is redrawn anyway.
    bool full;
    std::vector<SDL_FRect> redrawn;  // must lie whole inside the damage
    std::vector<SDL_FRect> untouched;  // must not be touched by it
};

TEST(Damage, IsWhereSomethingWasAddedRemovedChangedOrWouldBeCut) {
    // a covers x 10 to 30 and a2 covers 40 to 60, while b is at least 240 pixels from either.
    // Damage that is padded a little or joined with a close neighbour therefore still leaves b
    // alone.
    const SDL_FRect a{10, 10, 20, 20}, b{300, 300, 20, 20}, a2{40, 10, 20, 20};
    const std::vector<DamageCase> cases = {
        {"the same frame", {{1, a}, {2, b}}, {{1, a}, {2, b}}, false, {}, {a, b}},
        {"a moved thing, both places", {{1, a}, {2, b}}, {{1, a2}, {2, b}}, false, {a, a2}, {b}},
        {"a recoloured thing", {{1, a}, {2, b}}, {{1, a, false, {0, 0, 255, 255}}, {2, b}}, false, {a}, {b}},
        {"a removed thing", {{1, a}, {2, b}}, {{2, b}}, false, {a}, {b}},
        {"an added thing", {{2, b}}, {{1, a}, {2, b}}, false, {a}, {b}},
        // The triangle over the changed square would be cut by a clip: it is redrawn whole.
        {"a triangle over a change",
         {{1, a}, {3, {20, 0, 100, 60}, true}, {2, b}},
         {{1, a, false, {0, 0, 255, 255}}, {3, {20, 0, 100, 60}, true}, {2, b}},
         false,
         {a, {20, 0, 100, 60}},
         {b}},
        // What both frames draw must keep its order, or the overlap would come out the other way.
        {"two things swapped in order", {{1, a}, {2, b}}, {{2, b}, {1, a}}, true, {}, {}},
        {"most of the screen changed", {{1, {0, 0, 400, 300}}}, {{1, {0, 0, 400, 300}, false, {0, 0, 255, 255}}}, true,
         {}, {}},
    };
    for (const DamageCase& t : cases) {
        SCOPED_TRACE(t.name);
        // Fills and triangles are recorded without a renderer, so no window or surface is needed.
        // The copy test below makes a real one because it needs a texture.
        engine::DrawList before(nullptr), now(nullptr);
        Record(before, t.before);
        Record(now, t.now);
        const engine::Damage damage = engine::FindDamage(before, now);
        EXPECT_EQ(damage.full, t.full);
        if (damage.full) continue;
        for (const SDL_FRect& r : t.redrawn) EXPECT_TRUE(Covers(damage.rects, Pixels(r))) << r.x << "," << r.y;
        for (const SDL_FRect& r : t.untouched) EXPECT_FALSE(Touches(damage.rects, Pixels(r))) << r.x << "," << r.y;
    }
}

// The thing itself is identical in both frames; only the height goes from 400 to 500, so the full
// redraw can come from nothing else.
TEST(Damage, ANewScreenSizeIsDrawnWhole) {
    engine::DrawList before(nullptr), now(nullptr);
    Record(before, {{1, {10, 10, 20, 20}}}, 400, 400);
    Record(now, {{1, {10, 10, 20, 20}}}, 400, 500);
    EXPECT_TRUE(engine::FindDamage(before, now).full);
}

TEST(Damage, ACopyIsExactOnlyAtItsOwnSizeOnWholePixels) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    // The software renderer draws into the surface's memory, so the surface must outlive the
    // renderer, and the renderer its texture. The calls at the end free them in that order.
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_TRUE(renderer) << SDL_GetError();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 8, 8);
    ASSERT_TRUE(texture);
    engine::DrawList list(renderer);
    list.Begin(64, 64);
    // The texture is 8 by 8: own matches it pixel for pixel, scaled doubles it, and between starts
    // half a pixel to the right.
    const SDL_FRect own{4, 4, 8, 8}, scaled{4, 4, 16, 16}, between{4.5f, 4, 8, 8};
    list.Copy(texture, nullptr, &own);
    list.Copy(texture, nullptr, &scaled);
    list.Copy(texture, nullptr, &between);
    list.CopyEx(texture, nullptr, &own, 30, nullptr, SDL_FLIP_NONE);
    ASSERT_EQ(list.ops().size(), 4u);
    EXPECT_TRUE(list.ops()[0].exact);
    EXPECT_FALSE(list.ops()[1].exact) << "scaled";
    EXPECT_FALSE(list.ops()[2].exact) << "between pixels";
    EXPECT_FALSE(list.ops()[3].exact) << "turned";
    // A turned copy reaches past its unturned rectangle.
    const SDL_Rect turned = list.ops()[3].bounds;
    // Turned by 30 degrees about its centre (8, 8), the 8 pixel square reaches 4 * (cos 30 + sin
    // 30), about 5.46, each way. It spans roughly 2.54 to 13.46, so whole-pixel bounds start at 3
    // or less and end at 13 or more.
    EXPECT_LE(turned.x, 3);
    EXPECT_GE(turned.x + turned.w, 13);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// ---- The game drawn only where it changes ----

struct Shot {
    // Rows one after another without padding, four bytes a pixel. Empty if the screenshot could
    // not be loaded.
    std::vector<Uint32> pixels;
    int w = 0, h = 0;
};

// The game from the main menu into a level and a swap, with screenshots along the way.
class Play {
public:
    explicit Play(bool onlyChanges) {
        // Set before the backend is made, because SDL reads the driver names when it starts up.
        // The dummy drivers need neither a display nor a sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // Both runs need the same seed, and each frame the same time step, or their boards and
        // animations would differ for reasons that have nothing to do with drawing.
        engine::Random::Seed(11);
        engine::SdlWindowOptions options;
        options.fixedStep = 1.0 / 60.0;
        options.frameCap = 0;
        options.redrawOnlyChanges = onlyChanges;
        pictures_ = std::make_unique<engine::SvgPictures>(std::filesystem::path(TESSAROO_CONTENT_DIR) / "art",
                                                          static_cast<float>(options.width) / 6.0f);
        backend_ = std::make_unique<engine::SdlBackend>(pictures_.get(), options);
        scene_ = std::make_unique<engine::Scene>();
        engine::Services& services = scene_->CreateObject("Services").AddComponent<engine::Services>();
        // The services borrow these pointers from this object and its backend, so the scene must
        // be gone before either.
        services.preferences = &preferences_;
        services.audio = &backend_->audio();
        services.input = &backend_->input();
        LevelLoadResult level = ParseLevel(R"({"width": 7, "height": 7, "chipCount": 5, "moveCount": 20})", "test level");
        // If this throws, ~Play does not run, but the members already built are still destroyed in
        // reverse order, the scene before the backend.
        if (!level.profile) throw std::runtime_error(level.error);
        BuildGameScene(*scene_, {*level.profile});
    }
    ~Play() {
        scene_.reset();
        backend_.reset();
    }

    bool open() const { return backend_->isOpen(); }
    const engine::SdlBackend::FrameStats& stats() const { return backend_->stats(); }
    engine::Scene& scene() { return *scene_; }

    // Runs exactly n frames, since Screenshot runs the frame it captures. With n = 90 and every =
    // 4 it adds 22 shots, at frames 4, 8 and so on to 88; with every = 0 it adds none.
    void Frames(int n, std::vector<Shot>& shots, int every = 0) {
        for (int i = 1; i <= n; ++i) {
            if (every > 0 && i % every == 0) {
                shots.push_back(Screenshot());
            } else {
                scene_->RunFrame(*backend_);
            }
        }
    }
    // Asks done before each frame, so no frame runs if it already holds. The default limit is 1800
    // frames, 30 seconds of game time at the fixed step; running out of it returns false.
    bool Until(const std::function<bool()>& done, std::vector<Shot>& shots, int every, int limit = 60 * 30) {
        for (int i = 1; i <= limit && !done(); ++i) {
            if (every > 0 && i % every == 0) shots.push_back(Screenshot());
            else scene_->RunFrame(*backend_);
        }
        return done();
    }
    static bool PanelsIdle() { return CPanel::uiAnimation <= 0 && UIServer::main() && !UIServer::main()->busy(); }

    // Presses at cell (x, y), drags one cell right and lets go, as a player swaps.
    void Swap(int x, int y) {
        const engine::Vector2 from = CellPoint(static_cast<float>(x), static_cast<float>(y));
        const engine::Vector2 to = CellPoint(static_cast<float>(x) + 1, static_cast<float>(y));
        using Kind = engine::SdlBackend::InputEvent::Kind;
        // A frame runs after each of the first three events, so the game sees the press, the
        // half-way point and the end as separate steps.
        backend_->PushPointer(Kind::PointerDown, from);
        scene_->RunFrame(*backend_);
        backend_->PushPointer(Kind::PointerMove, (from + to) * 0.5f);
        scene_->RunFrame(*backend_);
        backend_->PushPointer(Kind::PointerMove, to);
        scene_->RunFrame(*backend_);
        // No frame runs here: the release waits for the next one the caller runs, which in
        // PlayThrough is the first of the 90 after the swap.
        backend_->PushPointer(Kind::PointerUp, to);
    }

    Shot Screenshot() {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("tessaroo-partial-" + std::to_string(getpid()) + ".png")).string();
        // The request comes before the frame that fulfils it, so taking a screenshot also moves
        // the game on by one frame. The process id in the name keeps test processes running side
        // by side from sharing a file.
        backend_->RequestScreenshot(file);
        scene_->RunFrame(*backend_);
        Shot shot;
        SDL_Surface* raw = IMG_Load(file.c_str());
        std::filesystem::remove(file);
        if (!raw) return shot;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        shot.w = rgba->w, shot.h = rgba->h;
        for (int y = 0; y < rgba->h; ++y) {
            // The pitch is in bytes and may be larger than the row's pixels, so rows are copied
            // one by one and padding never enters the comparison.
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch);
            shot.pixels.insert(shot.pixels.end(), row, row + rgba->w);
        }
        SDL_FreeSurface(rgba);
        return shot;
    }

private:
    // A cell's centre in screen pixels, y up.
    engine::Vector2 CellPoint(float x, float y) const {
        const FieldAssistant& board = *FieldAssistant::main();
        const engine::Camera& camera = *ControlAssistant::main()->controlCamera;
        // Two neighbouring slots give the origin and the step, and other cells follow by
        // multiplying. With slots at x = -2 and -1.3, column 3 is at -2 + 0.7 * 3 = 0.1. The board
        // must already exist, as main() is used unchecked.
        const engine::Vector3 a = board.SlotPosition(0, 0), b = board.SlotPosition(1, 1);
        return camera.WorldToScreenPoint({a.x + (b.x - a.x) * x, a.y + (b.y - a.y) * y, 0});
    }

    // Members are destroyed from the last to the first, so keep this order: the scene uses the
    // backend and preferences, and the backend was given the pictures.
    engine::MemoryPreferences preferences_;
    std::unique_ptr<engine::SvgPictures> pictures_;
    std::unique_ptr<engine::SdlBackend> backend_;
    std::unique_ptr<engine::Scene> scene_;
};

// The menus sliding, the map, the level popup, the board dropping in and settling, a few swaps
// and their cascades: every screenshot must be the same as when each frame is drawn whole.
std::vector<Shot> PlayThrough(bool onlyChanges, engine::SdlBackend::FrameStats& stats) {
    std::vector<Shot> shots;
    Play play(onlyChanges);
    // EXPECT and a return rather than ASSERT, which googletest allows only in functions that
    // return nothing.
    EXPECT_TRUE(play.open());
    if (!play.open()) return shots;
    EXPECT_TRUE(play.Until([] { return Play::PanelsIdle(); }, shots, 7));
    UIServer::main()->ShowPage("LevelList");
    EXPECT_TRUE(play.Until([] { return Play::PanelsIdle(); }, shots, 5));
    LevelButton::all.at(1)->OnClick();
    EXPECT_TRUE(play.Until([] { return Play::PanelsIdle(); }, shots, 5));
    engine::GameObject* start = play.scene().Find("StartButton");
    EXPECT_TRUE(start && start->GetComponent<engine::Button>()->Click());
    // 150 frames are 2.5 seconds of game time and give 25 shots; the four swaps below add 22 each.
    play.Frames(150, shots, 6);
    for (int swap = 0; swap < 4; ++swap) {
        // The cells pressed are (0, 3), (1, 2), (2, 3) and (3, 2), each dragged to its right-hand
        // neighbour, all inside the 7 by 7 board.
        play.Swap(swap, 3 - swap % 2);
        play.Frames(90, shots, 4);
    }
    // Copied out here because the reference leads into the backend, which goes when play does.
    stats = play.stats();
    return shots;
}

TEST(PartialRedraw, TheGameDrawnOnlyWhereItChangesLooksAsWhenDrawnWhole) {
    engine::SdlBackend::FrameStats partial, whole;
    // The runs follow one another and never overlap: the panels, board and UI server are reached
    // through static members that both would share.
    const std::vector<Shot> changes = PlayThrough(true, partial);
    const std::vector<Shot> full = PlayThrough(false, whole);
    // Shots are compared by index, so an unequal count would mean the two games had already gone
    // different ways.
    ASSERT_EQ(changes.size(), full.size());
    ASSERT_GT(changes.size(), 50u);
    EXPECT_EQ(whole.drawnWhole, whole.drawn) << "drawn whole when asked to";
    // Else the comparison would say nothing: most frames must have been drawn in parts.
    EXPECT_LT(partial.drawnWhole * 2, partial.drawn) << partial.drawnWhole << " of " << partial.drawn << " drawn whole";
    int differing = 0;
    for (size_t i = 0; i < changes.size(); ++i) {
        ASSERT_EQ(changes[i].pixels.size(), full[i].pixels.size());
        // Only a differing pair raises the count. The first three are reported one by one, and the
        // check after the loop gives the total.
        if (changes[i].pixels != full[i].pixels && ++differing <= 3) ADD_FAILURE() << "screenshot " << i << " differs";
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
