// Rasterising ahead only what the next screen needs: the picture source's queue, the
// pages' picture lists, and the window asking for them before it draws them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/LevelFile.hpp"
#include "content/GameScene.hpp"
#include "content/Screens.hpp"
#include "menus/CPanel.hpp"
#include "menus/LevelButton.hpp"
#include "menus/UIServer.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Random.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "platform/sdl/SvgPictures.hpp"
#include "platform/ui/Button.hpp"
#include "session/SessionAssistant.hpp"

#ifndef TESSAROO_CONTENT_DIR
// Used when the build does not define the folder. The path is relative, so the tests then have to
// run from a directory that contains "content".
#define TESSAROO_CONTENT_DIR "content"
#endif

namespace {

using Ahead = engine::SvgPictures::Ahead;
// The macro must expand to a string literal, because "/art" is joined to it by literal
// concatenation.
const std::filesystem::path kArt = TESSAROO_CONTENT_DIR "/art";

class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one process apart, so no two fixtures share a path.
    TempFolder() {
        static std::atomic<int> count{0};
        path_ = std::filesystem::temp_directory_path() /
                ("tessaroo_ahead_" + std::to_string(::getpid()) + "_" + std::to_string(count++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    // Writes one SVG whose viewBox and filled rectangle are both side units wide. The stream is a
    // temporary, so the file is flushed and closed before the function returns and a source can
    // read it at once.
    void Square(const std::string& id, int side) const {
        const std::string s = std::to_string(side);
        std::ofstream(path_ / (id + ".svg")) << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << s << " " << s
                                             << "\"><rect width=\"" << s << "\" height=\"" << s << "\" fill=\"#3A1F6B\"/></svg>\n";
    }

private:
    std::filesystem::path path_;
};

// Three squares of 16, 32 and 64 px at 128 px a cell (viewBox units are pixels then).
class AheadQueue : public testing::Test {
protected:
    void SetUp() override {
        folder_.Square("Small", 16);
        folder_.Square("Middle", 32);
        folder_.Square("Large", 64);
    }
    // The tests pass 3 threads to get workers and 1 to get none. Each call builds a new source
    // with nothing rasterised on demand yet, so byte counts do not carry over between cases.
    std::unique_ptr<engine::SvgPictures> Source(unsigned threads, Ahead ahead) const {
        return std::make_unique<engine::SvgPictures>(folder_.path(), 128.0f, 0.7f, threads, ahead);
    }
    // Four bytes a pixel: side 16 gives 1024, side 32 gives 4096 and side 64 gives 16384.
    static size_t Bytes(int side) { return static_cast<size_t>(side) * static_cast<size_t>(side) * 4; }

    // A source made in a test body is destroyed before the fixture, so the folder outlives the
    // workers that read from it.
    TempFolder folder_;
};

TEST_F(AheadQueue, OnlyThePicturesNamedAreRasterisedAhead) {
    struct Case {
        const char* name;
        std::vector<std::string> asked;
        size_t held;
    };
    // An id asked for twice counts once, so the third case holds 16384 + 1024 = 17408 bytes. An
    // unknown id adds nothing and does not stop the ids after it.
    const std::vector<Case> cases = {
        {"nothing asked", {}, 0},
        {"one", {"Middle"}, Bytes(32)},
        {"two, one twice", {"Large", "Small", "Large"}, Bytes(64) + Bytes(16)},
        {"an unknown id among them", {"Nowhere", "Small"}, Bytes(16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pictures = Source(3, Ahead::Asked);
        pictures->RasteriseAhead(c.asked);
        // Rasterising happens on worker threads, so the bytes held are only settled once the queue
        // has drained.
        pictures->WaitAhead();
        EXPECT_EQ(pictures->HeldBytes(), c.held);
    }
    // The old way still rasterises every picture.
    const auto everything = Source(3, Ahead::Everything);
    everything->WaitAhead();
    // 1024 + 4096 + 16384 = 21504 bytes, without any id having been named.
    EXPECT_EQ(everything->HeldBytes(), Bytes(16) + Bytes(32) + Bytes(64));
}

TEST_F(AheadQueue, APictureNotAskedForIsDrawnOnDemandAndOneReleasedIsNotDrawnAgain) {
    const auto pictures = Source(3, Ahead::Asked);
    // Nothing has been asked for yet, so this Find has to rasterise on the calling thread.
    const engine::Image* small = pictures->Find("Small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 16);
    pictures->Release("Small");
    // Released: the window holds it, so asking ahead again must not bring its raster back.
    pictures->RasteriseAhead({"Small", "Large"});
    pictures->WaitAhead();
    // Only Large counts, 16384 bytes. Another 1024 would mean that Small had been rasterised a
    // second time.
    EXPECT_EQ(pictures->HeldBytes(), Bytes(64));
    EXPECT_EQ(pictures->Find("Small"), nullptr);
    // A second ask for what is done changes nothing.
    pictures->RasteriseAhead({"Large"});
    pictures->WaitAhead();
    EXPECT_EQ(pictures->HeldBytes(), Bytes(64));
}

TEST_F(AheadQueue, WithoutWorkersAskingAheadDoesNothingAndFindStillDraws) {
    const auto pictures = Source(1, Ahead::Asked);
    pictures->RasteriseAhead({"Large", "Middle"});
    pictures->WaitAhead();
    // With a thread count of 1 the request leaves no raster behind, and WaitAhead must still
    // return instead of waiting for work nobody will do.
    EXPECT_EQ(pictures->HeldBytes(), 0u);
    const engine::Image* large = pictures->Find("Large");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->width, 64);
}

// A picture's pixels do not depend on how it was reached: ahead by a worker, on demand on
// the caller's thread, or with every picture rasterised ahead.
TEST(PicturesAhead, ThePixelsAreTheSameAheadOnDemandOrAll) {
    const std::vector<std::string> ids = {"MenuBackground", "Logo", "ButtonGreen", "SimpleChipRed", "IconMusic"};
    engine::SvgPictures all(kArt, 48.0f, 0.7f, 3, Ahead::Everything);
    engine::SvgPictures asked(kArt, 48.0f, 0.7f, 3, Ahead::Asked);
    // Ids 0, 2 and 4 go to the workers, while 1 and 3 are left for Find to draw on demand, so one
    // source covers both routes.
    asked.RasteriseAhead({ids[0], ids[2], ids[4]});
    // There is no WaitAhead here on purpose: Find must give the full picture whether its worker
    // has finished, is still busy or has not started.
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const engine::Image* a = all.Find(id);
        const engine::Image* b = asked.Find(id);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->width, b->width);
        EXPECT_EQ(a->height, b->height);
        EXPECT_TRUE(a->rgba == b->rgba);
    }
}

// The window's picture source, noting what is asked ahead and what the window fetches.
class NotingPictures : public engine::PictureSource {
public:
    explicit NotingPictures(float pixelsPerCell) : pictures_(kArt, pixelsPerCell, 0.7f, 3, Ahead::Asked) {}

    // The fetch is noted before it is forwarded, so the record reflects what had been asked for at
    // the moment the window wanted the picture.
    const engine::Image* Find(std::string_view id) const override {
        Fetched(id);
        return pictures_.Find(id);
    }
    const engine::Image* FindSized(std::string_view id, int width) const override {
        Fetched(id);
        return pictures_.FindSized(id, width);
    }
    float WorldWidth(std::string_view id) const override { return pictures_.WorldWidth(id); }
    void Release(std::string_view id) const override { pictures_.Release(id); }
    void RasteriseAhead(const std::vector<std::string>& ids) const override {
        asked.insert(ids.begin(), ids.end());
        pictures_.RasteriseAhead(ids);
    }

    // Fetched before anyone asked for them ahead, with the page then shown.
    mutable std::map<std::string, std::string> unasked;
    // The recording members are mutable because the picture source interface is const throughout.
    mutable std::set<std::string> asked;
    mutable std::set<std::string> fetched;

private:
    // An id counts as unasked if it is missing from asked at the time of a fetch, and asking for
    // it later does not clear it. Because emplace keeps the first entry, the page stored is the
    // one of the first such fetch. Before a UIServer exists the page is left empty.
    void Fetched(std::string_view id) const {
        fetched.emplace(id);
        if (!asked.count(std::string(id))) {
            const UIServer* server = UIServer::main();
            unasked.emplace(std::string(id), server ? server->currentPage : std::string());
        }
    }

    engine::SvgPictures pictures_;
};

// Runs the whole game scene in a window without a display or sound device, on a clock that moves
// only when a test runs frames.
class AheadWindow {
public:
    // A 540 px window across 6 cells gives 90 px a cell.
    AheadWindow() : pictures_(540.0f / 6.0f) {
        // SDL picks its drivers when it initialises, so both variables must be set before the
        // backend is created.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A fixed seed makes the board, and so the pictures it draws, the same on every run.
        engine::Random::Seed(7);
        engine::SdlWindowOptions options;
        options.width = 540;
        options.height = 960;
        options.fixedStep = 1.0 / 60.0;
        options.frameCap = 0;
        // The lambda reads now_ through this, so the object has to stay where it was built while
        // the backend lives.
        options.clock = [this] { return now_; };
        backend_ = std::make_unique<engine::SdlBackend>(&pictures_, options);
        scene_ = std::make_unique<engine::Scene>();
        engine::Services& services = scene_->CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &preferences_;
        services.audio = &backend_->audio();
        services.input = &backend_->input();
        LevelLoadResult level = ParseLevel(R"({"width": 6, "height": 6, "chipCount": 5, "moveCount": 10})", "test level");
        if (!level.profile) throw std::runtime_error(level.error);
        GameSceneOptions sceneOptions;
        sceneOptions.pictures = &pictures_;
        BuildGameScene(*scene_, {*level.profile}, sceneOptions);
    }
    // The scene goes first because its Services object points at the backend's audio and input.
    ~AheadWindow() {
        scene_.reset();
        backend_.reset();
    }

    bool open() const { return backend_->isOpen(); }
    engine::Scene& scene() { return *scene_; }
    const NotingPictures& pictures() const { return pictures_; }

    // The condition is tested before each frame, so one that already holds runs no frame, and once
    // more after the last. The default limit is 1800 frames, or 30 seconds of game time; reaching
    // it returns false instead of hanging the test.
    bool Until(const std::function<bool()>& done, int limit = 60 * 30) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            now_ += 1.0 / 60.0;
            scene_->RunFrame(*backend_);
        }
        return done();
    }
    // The condition never holds, so exactly n frames run.
    void Frames(int n) {
        Until([] { return false; }, n);
    }
    // The server is checked for null before it is asked whether it is busy, so this is also usable
    // before the interface exists.
    static bool Idle() { return CPanel::uiAnimation <= 0 && UIServer::main() && !UIServer::main()->busy(); }
    // The ten extra frames let the settled page be drawn, so its fetches are recorded before the
    // next step. The result tells only whether the page settled in time.
    bool Show(const std::string& page) {
        UIServer::main()->ShowPage(page);
        const bool idle = Until(Idle);
        Frames(10);
        return idle;
    }
    // Gives false when the object is missing, has no Button, or the button does not accept the
    // click.
    bool Click(const char* name) {
        engine::GameObject* object = scene_->Find(name);
        engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
        return button && button->Click();
    }

private:
    // Members are destroyed in reverse order, so the clock, preferences and pictures declared here
    // outlive the backend and scene that use them, even if the constructor throws.
    double now_ = 0;
    engine::MemoryPreferences preferences_;
    NotingPictures pictures_;
    std::unique_ptr<engine::SdlBackend> backend_;
    std::unique_ptr<engine::Scene> scene_;
};

std::string Listed(const std::map<std::string, std::string>& unasked) {
    std::string text;
    for (const auto& [id, page] : unasked) text += " " + id + " (on " + page + ")";
    return text;
}

// From the menu through the map, the level's popup, the level and its pause, the store and
// the settings: every picture the window draws had been asked for ahead of its first frame,
// and the menu asked for none of the screens it does not show.
TEST(PicturesAhead, EveryPageAsksAheadForEachPictureTheWindowDraws) {
    AheadWindow window;
    ASSERT_TRUE(window.open());
    // The list is taken before the first frame, and turned into a set so that it can be compared
    // with what was asked whatever the order.
    const std::set<std::string> menu = [&] {
        const std::vector<std::string> ids = PagePictures(window.scene(), "MainMenu");
        return std::set<std::string>(ids.begin(), ids.end());
    }();
    EXPECT_TRUE(menu.count("MenuBackground") && menu.count("Logo") && menu.count("IconMusicOff"));
    ASSERT_TRUE(window.Until(AheadWindow::Idle));
    window.Frames(10);
    // Equality works both ways: a menu picture not asked for fails, and so does one asked for on
    // behalf of another page.
    EXPECT_EQ(window.pictures().asked, menu) << "the menu asks ahead for its own pictures only";
    for (const char* other : {"MapBackground", "HudPlate", "LevelNode", "SimpleChipRed"})
        EXPECT_FALSE(window.pictures().asked.count(other)) << other;

    ASSERT_TRUE(window.Show("LevelList"));
    auto it = LevelButton::all.find(1);
    ASSERT_NE(it, LevelButton::all.end());
    it->second->OnClick();
    ASSERT_TRUE(window.Until(AheadWindow::Idle));
    window.Frames(10);
    EXPECT_EQ(UIServer::main()->currentPage, "LevelSelectedPopup");
    ASSERT_TRUE(window.Click("StartButton"));
    // Until tests its condition before running a frame, so this second of game time makes sure the
    // click has taken effect before the session is first asked whether it can wait.
    window.Frames(60);
    ASSERT_TRUE(window.Until([] { return SessionAssistant::main() && SessionAssistant::main()->CanIWait(); }));
    window.Frames(10);
    EXPECT_EQ(UIServer::main()->currentPage, "Field");
    // The walk ends on the menu, which checks going back to a page as well as opening it.
    for (const char* page : {"Pause", "Store", "Settings", "MainMenu"}) ASSERT_TRUE(window.Show(page)) << page;

    EXPECT_TRUE(window.pictures().unasked.empty()) << "drawn before it was asked for:" << Listed(window.pictures().unasked);
    // An empty unasked list would also result from a walk that drew nothing, so one picture from
    // each main kind of screen must really have been fetched.
    for (const char* drawn : {"MenuBackground", "MapBackground", "HudPlate", "SimpleChipRed", "Panel"})
        EXPECT_TRUE(window.pictures().fetched.count(drawn)) << drawn << " was never drawn; the walk missed a screen";
}

TEST(PicturesAhead, APageNamesItsPanelsPicturesAndTheirOtherStates) {
    AheadWindow window;
    ASSERT_TRUE(window.open());
    // Checks that the page names every given id and repeats none, since a set of the names must be
    // as large as the list. It returns the list for further checks. No frame is run in this test,
    // so the names come from the built scene and not from drawing.
    auto has = [&](const char* page, std::initializer_list<const char*> ids) {
        const std::vector<std::string> named = PagePictures(window.scene(), page);
        for (const char* id : ids)
            EXPECT_NE(std::find(named.begin(), named.end(), id), named.end()) << page << " lacks " << id;
        EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), named.size()) << page << " names one twice";
        return named;
    };
    // Both states of each switch must be listed, so that toggling one does not need a picture
    // nobody asked for.
    has("MainMenu", {"MenuBackground", "IconMusic", "IconMusicOff", "IconSound", "IconSoundOff"});
    // What the window asks for before the scene exists must be the first page's.
    const std::vector<std::string> first = PagePictures(window.scene(), UIServer::main()->defaultPage);
    // This runs one way only: the first page may name more pictures than kFirstPictures holds.
    for (std::string_view id : kFirstPictures)
        EXPECT_NE(std::find(first.begin(), first.end(), id), first.end()) << id << " is not the first page's";
    has("LevelList", {"MapBackground", "LevelNode", "LevelNodeCurrent", "LevelNodeLocked", "Stars1", "Stars3"});
    // A popup over the board names the board's pictures too, and the popup's.
    has("NoMoreMoves", {"HudPlate", "Background", "SlotEmpty", "SimpleChipOrange", "Panel"});
    const std::vector<std::string> menu = has("MainMenu", {"Background"});
    EXPECT_EQ(std::find(menu.begin(), menu.end(), "SimpleChipRed"), menu.end()) << "the menu shows no board";
    // An unknown page gives an empty list rather than an error.
    EXPECT_TRUE(PagePictures(window.scene(), "NoSuchPage").empty());
}

}  // namespace
