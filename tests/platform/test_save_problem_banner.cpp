#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/GameObject.hpp"
#include "platform/SqlitePreferences.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/SaveProblemBanner.hpp"
#include "tests/common/SceneFixture.hpp"

namespace fs = std::filesystem;

namespace {

class SaveProblemBannerTest : public testing_support::SceneTest {
protected:
    SaveProblemBannerTest() {
        AddServices(store);
        engine::GameObject& holder = scene().CreateObject("SaveStatus");
        engine::GameObject& line = scene().CreateObject("Banner", &holder);
        banner = &holder.AddComponent<engine::SaveProblemBanner>();
        banner->banner = engine::Ref<engine::GameObject>(&line);
        banner->label = engine::Ref<engine::Text>(&line.AddComponent<engine::Text>());
        bannerObject = &line;
    }
    ~SaveProblemBannerTest() override {
        EndScene();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    bool Shown() const { return bannerObject->activeSelf(); }

    static fs::path FreshFolder() {
        const fs::path path = fs::temp_directory_path() / ("tessaroo-banner-" + std::to_string(::getpid()));
        fs::remove_all(path);
        return path;
    }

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

}  // namespace
