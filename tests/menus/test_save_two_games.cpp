// Two game processes on one save file (a second one that got past the data
// folder lock, read-only or not): each shop saves its own changes onto the
// record as stored, so neither makes the other's purchases or coins vanish.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "menus/Shop.hpp"
#include "platform/Services.hpp"
#include "platform/SqlitePreferences.hpp"
#include "tests/menus/MenuFixture.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "TestShop";

fs::path FreshFolder() {
    static int counter = 0;
    const fs::path path =
        fs::temp_directory_path() / ("tessaroo-two-games-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// The stores outlive the scene, whose teardown may still save into them.
struct TwoStores {
    fs::path folder = FreshFolder();
    fs::path file = folder / "preferences.sqlite3";
    engine::SqlitePreferences storeA{file}, storeB{file};
    ~TwoStores() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Game A and game B: a shop each, each with its own connection to the file.
// Whatever one of them does runs with its own store as the scene's.
class TwoGames : protected TwoStores, public menus_test::MenuTest {
protected:
    TwoGames() {
        a = &MakeShop("ShopA", storeA);
        b = &MakeShop("ShopB", storeB);
    }

    Shop& MakeShop(const std::string& name, engine::Preferences& store) {
        engine::Services::main()->preferences = &store;
        scene().BeginCreation();
        Shop& shop = scene().CreateObject(name).AddComponent<Shop>();
        for (int i = 0; i < 7; ++i) shop.NumberItem.push_back({10 * (i + 1), 1});
        shop.YoutCurrentCoin = 100;
        shop.SaveFile = kKey;
        scene().EndCreation();
        return shop;
    }

    // Runs `act` as game `shop`: with its store behind the scene's services.
    template <class Act>
    void As(Shop& shop, Act act) {
        engine::Services::main()->preferences = &shop == a ? static_cast<engine::Preferences*>(&storeA) : &storeB;
        act(shop);
    }

    // What a third run reads when it starts.
    std::string Stored() { return engine::SqlitePreferences(file).GetString(kKey, "<none>"); }

    Shop* a = nullptr;
    Shop* b = nullptr;
};

TEST_F(TwoGames, EachSavesItsChangesOntoWhatTheOtherSaved) {
    As(*a, [](Shop& s) { s.AddItem(2); });  // -30 coins, +5 cuts
    EXPECT_EQ(Stored(), "70,1,1,6,1,1,1,1");
    // B read the record before A's purchase and still shows 100 coins.
    As(*b, [](Shop& s) { s.AddItem(3); });  // -40 coins, +5 bombs
    EXPECT_EQ(Stored(), "30,1,1,6,6,1,1,1") << "A's purchase is still there";
    EXPECT_EQ(b->GetCurrentCoin(), 30) << "B shows the balance both purchases left";
    EXPECT_EQ(b->GetItem(2), 6);

    // A wins a level with 25 coins of bombs, and uses a booster B has too.
    As(*a, [](Shop& s) {
        s.StartGame();
        s.AddCoin(25);
        s.EndGame();
        s.TakeItem(4);
    });
    EXPECT_EQ(Stored(), "55,1,1,6,6,0,1,1");
    As(*b, [](Shop& s) { s.TakeItem(4); });
    EXPECT_EQ(Stored(), "55,1,1,6,6,0,1,1") << "an item both used up stays at 0, never below";
    As(*b, [](Shop& s) {
        EXPECT_TRUE(s.AddCurrentCoinWith(500, [](engine::Preferences& p) { p.SetString("order-1", "credited"); }));
    });
    EXPECT_EQ(Stored(), "555,1,1,6,6,0,1,1");

    // The next run of either starts from all of it.
    As(*a, [](Shop& s) { s.LoadGame(); });
    EXPECT_EQ(a->GetCurrentCoin(), 555);
    EXPECT_EQ(a->GetItem(3), 6);
    EXPECT_TRUE(TakeErrors().empty());
}

// A's save has to wait (the disk refuses it for a while) while B saves a
// purchase: when A's lands it applies A's change to B's record, not A's copy.
TEST_F(TwoGames, ASaveThatWaitedLandsOnTheOtherGamesRecord) {
    As(*a, [](Shop& s) { s.SaveGame(); });
    storeA.FailAfterWrites(0);
    As(*a, [](Shop& s) { s.AddItem(1); });  // -20 coins, +5 moves
    EXPECT_EQ(a->GetCurrentCoin(), 80) << "the purchase stands in the game meanwhile";
    EXPECT_EQ(Stored(), "100,1,1,1,1,1,1,1");
    As(*b, [](Shop& s) {
        s.LoadGame();
        s.AddItem(6);  // -70 coins, +5 fingers
    });
    EXPECT_EQ(Stored(), "30,1,1,1,1,1,1,6");

    storeA.FailAfterWrites(-1);
    storeA.RetryPendingWrites();
    EXPECT_EQ(storeA.SaveProblem(), "");
    EXPECT_EQ(Stored(), "10,1,6,1,1,1,1,6") << "both purchases, each paid once";
    TakeErrors();
}

// Killed in the middle of a save (at the record's statement or at the commit):
// the transaction never commits, so the record is the one before it, and the
// other game's purchase builds on that.
class TwoGamesOneKilled : public TwoGames, public testing::WithParamInterface<int> {};

TEST_P(TwoGamesOneKilled, LeavesTheRecordBeforeItsSave) {
    As(*a, [](Shop& s) { s.SaveGame(); });
    storeA.FailAfterWrites(GetParam());  // and never again: the process is gone
    As(*a, [](Shop& s) { s.AddItem(0); });
    EXPECT_EQ(Stored(), "100,1,1,1,1,1,1,1");
    As(*b, [](Shop& s) {
        s.LoadGame();
        s.AddItem(5);
    });
    EXPECT_EQ(Stored(), "40,1,1,1,1,1,6,1");
    TakeErrors();
}

INSTANTIATE_TEST_SUITE_P(AtStatement, TwoGamesOneKilled, testing::Values(0, 1),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
