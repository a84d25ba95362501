/*
 * Checks that a failing save is shown to the player once and that waiting writes land later
 * without further calls. The fixture wires a SaveProblemBanner to a real SQLite store in a
 * temporary folder. The tests make writes fail, by a switch or by another connection's lock, then
 * run frames and compare the line, SaveProblem and the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/GameObject.hpp"
#include "platform/SqlitePreferences.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/SaveProblemBanner.hpp"
#include "tests/common/SceneFixture.hpp"
#include "tests/platform/OtherProgram.hpp"

namespace fs = std::filesystem;

namespace {

using platform_test::OtherProgram;

class SaveProblemBannerTest : public testing_support::SceneTest {
protected:
    SaveProblemBannerTest() {
        AddServices(store);
        engine::GameObject& holder = scene().CreateObject("SaveStatus");
        // The component sits on the parent and shows or hides this child, so hiding the line
        // leaves the component's own object active.
        engine::GameObject& line = scene().CreateObject("Banner", &holder);
        banner = &holder.AddComponent<engine::SaveProblemBanner>();
        banner->banner = engine::Ref<engine::GameObject>(&line);
        banner->label = engine::Ref<engine::Text>(&line.AddComponent<engine::Text>());
        bannerObject = &line;
    }
    ~SaveProblemBannerTest() override {
        // The scene must end while the store it uses still exists; members are destroyed only
        // after this body. The error_code overload keeps remove_all from throwing out of a
        // destructor.
        EndScene();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    bool Shown() const { return bannerObject->activeSelf(); }

    static fs::path FreshFolder() {
        // The process id keeps test programs running side by side apart.
        const fs::path path = fs::temp_directory_path() / ("tessaroo-banner-" + std::to_string(::getpid()));
        fs::remove_all(path);
        return path;
    }

    // Members are built in declaration order, and store's initializer reads folder, so folder must
    // stay first.
    fs::path folder = FreshFolder();
    engine::SqlitePreferences store{folder / "preferences.sqlite3"};
    engine::SaveProblemBanner* banner = nullptr;
    engine::GameObject* bannerObject = nullptr;
};

TEST_F(SaveProblemBannerTest, TellsOncePerOutageAndRetriesUntilTheWriteLands) {
    RunFrame();
    EXPECT_FALSE(Shown()) << "nothing to tell";

    store.FailAfterWrites(0);
    store.SetInt("Complete_1", 1);
    RunFrame();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(banner->label->text, store.SaveProblem());
    EXPECT_NE(banner->label->text, "");

    RunSeconds(banner->showSeconds + banner->retrySeconds);
    EXPECT_FALSE(Shown()) << "told once, not for as long as the outage lasts";
    EXPECT_NE(store.SaveProblem(), "") << "the disk still fails";

    store.FailAfterWrites(-1);
    RunSeconds(banner->retrySeconds);
    EXPECT_EQ(store.SaveProblem(), "") << "a later frame wrote what waited";
    // A fresh connection reads the file itself, not what the store holds in memory.
    EXPECT_EQ(engine::SqlitePreferences(folder / "preferences.sqlite3").GetInt("Complete_1"), 1);
    EXPECT_FALSE(Shown());

    store.FailAfterWrites(0);
    store.SetInt("Complete_2", 1);
    RunFrame();
    EXPECT_TRUE(Shown()) << "a new outage is told again";
    store.FailAfterWrites(-1);
    store.RetryPendingWrites();
    TakeErrors();
}

// In the running game: the banner tells the player while the lock is held,
// and the frames after it is gone write what waited, without a call from the test.
TEST_F(SaveProblemBannerTest, TellsThePlayerAndLandsTheWritesOnLaterFrames) {
    RunFrame();
    // Held by pointer so that the test can end the other connection midway. BEGIN IMMEDIATE takes
    // SQLite's write lock at once, without writing anything.
    auto other = std::make_unique<OtherProgram>(folder / "preferences.sqlite3");
    ASSERT_TRUE(other->Run("BEGIN IMMEDIATE"));
    store.SetInt("Complete_1", 1);
    store.SetInt("Best_Score_1", 300);
    RunFrame();
    ASSERT_TRUE(bannerObject->activeSelf());
    EXPECT_NE(banner->label->text.find("in use"), std::string::npos) << banner->label->text;

    RunSeconds(banner->retrySeconds * 2);
    EXPECT_NE(store.SaveProblem(), "") << "still locked: retried and still waiting";
    other.reset();
    // The extra 0.1 s leaves room for the next retry to fall due.
    RunSeconds(banner->retrySeconds + 0.1);
    EXPECT_EQ(store.SaveProblem(), "");
    EXPECT_FALSE(bannerObject->activeSelf());
    engine::SqlitePreferences reader(folder / "preferences.sqlite3");
    EXPECT_EQ(reader.GetInt("Complete_1"), 1);
    EXPECT_EQ(reader.GetInt("Best_Score_1"), 300);
    TakeErrors();
}

}  // namespace
