// The whole game on a real save file, failed or killed at each statement of a
// win and of a purchase: after a restart the change is all there or all absent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "menus/Shop.hpp"
#include "platform/Services.hpp"
#include "platform/SqlitePreferences.hpp"
#include "tests/common/GameFixture.hpp"

namespace fs = std::filesystem;
using testing_support::PatternChips;

namespace {

fs::path FreshFolder() {
    static int counter = 0;
    const fs::path path =
        fs::temp_directory_path() / ("tessaroo-restart-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// The store outlives the scene, whose teardown may still save into it.
struct FileStore {
    fs::path folder = FreshFolder();
    fs::path file = folder / "preferences.sqlite3";
    engine::SqlitePreferences store{file};
    ~FileStore() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// Kill: the process dies at the failing statement, so what it kept in memory
// is gone. Recover: the disk works again a few seconds later and the game's
// own frames write what waited.
enum class Fault { Kill, Recover };

// What the next run reads from the file.
struct Saved {
    bool progress = false;   // Complete_1
    bool bestScore = false;  // Best_Score_1
    bool order = false;      // order-7, the coin pack's order marked credited
    int balance = -1;        // the shop record's first field
    int cuts = -1;           // its item 2
};

struct Change {
    enum class Kind { Win, CoinPack, ItemBuy } kind;
    const char* name;
    int statements;  // each write of the change and its commit
    // Whether `after` holds the whole change on top of `before`, or none of it.
    // `coins`: what the win earned, or what the item cost.
    std::function<bool(const Saved& before, const Saved& after, int coins)> whole, none;
};

struct Case {
    const Change* change;
    int failAt;
    Fault fault;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.change->name << " failing at " << c.failAt; }

class SaveRestart : protected FileStore, public testing_support::GameTest, public testing::WithParamInterface<Case> {
protected:
    SaveRestart() { engine::Services::main()->preferences = &store; }

    // Makes the change with the store failing from statement failAt on.
    void Make(Change::Kind kind, int failAt) {
        if (kind == Change::Kind::Win) return Win(failAt);
        store.FailAfterWrites(failAt);
        if (kind == Change::Kind::ItemBuy) return shop().AddItem(2);
        EXPECT_TRUE(shop().AddCurrentCoinWith(500, [](engine::Preferences& p) { p.SetString("order-7", "credited"); }))
            << "kept, to be written whole";
    }

    Saved Read() {
        engine::SqlitePreferences next(file);
        Saved s;
        s.progress = next.HasKey("Complete_1");
        s.bestScore = next.HasKey("Best_Score_1");
        s.order = next.HasKey("order-7");
        const std::string record = next.GetString(shop().SaveFile, "");
        if (!record.empty()) {
            s.balance = std::stoi(record);
            size_t field = 0;
            for (int i = 0; i < 3 && field != std::string::npos; ++i) field = record.find(',', field + 1);
            if (field != std::string::npos) s.cuts = std::stoi(record.substr(field + 1));
        }
        return s;
    }

    // Level 1 won by one swap with moves to spare, so the bonus bombs earn coins.
    void BuildOneSwapLevel() {
        BuildGame({Level(R"({"width": 5, "height": 5, "chip": )" +
                         PatternChips(5, 5, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}) +
                         R"(, "moveCount": 6, "firstStarScore": 5, "thirdStarScore": 9})")});
    }

    void Win(int failAt) {
        StartLevel(1);
        ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
        store.FailAfterWrites(failAt);
        ASSERT_TRUE(RunUntil([&] { return !session().isPlaying() && PanelsIdle(); }, 60 * 60));
        ASSERT_EQ(page(), "LastYouWin");
    }
};

const Change kWin{
    Change::Kind::Win, "Win", 4,  // best score, completion, shop record, commit
    [](const Saved& before, const Saved& after, int coins) {
        return after.progress && after.bestScore && after.balance == before.balance + coins;
    },
    [](const Saved& before, const Saved& after, int) {
        return !after.progress && !after.bestScore && after.balance == before.balance;
    }};

const Change kCoinPack{
    Change::Kind::CoinPack, "CoinPack", 3,  // shop record, order, commit
    [](const Saved& before, const Saved& after, int) { return after.order && after.balance == before.balance + 500; },
    [](const Saved& before, const Saved& after, int) { return !after.order && after.balance == before.balance; }};

const Change kItemBuy{
    Change::Kind::ItemBuy, "ItemBuy", 2,  // shop record, commit
    [](const Saved& before, const Saved& after, int coins) {
        return after.cuts == before.cuts + 5 && after.balance == before.balance - coins;
    },
    [](const Saved& before, const Saved& after, int) {
        return after.cuts == before.cuts && after.balance == before.balance;
    }};

TEST_P(SaveRestart, TheChangeIsWholeOrAbsentAfterARestart) {
    const Case& c = GetParam();
    BuildOneSwapLevel();
    shop().SaveGame();
    const Saved before = Read();
    const int balanceBefore = shop().GetCurrentCoin();
    const int price = shop().NumberItem[2].Price;
    ASSERT_GE(before.balance, price) << "enough coins to buy";

    Make(c.change->kind, c.failAt);
    if (HasFatalFailure()) return;
    int coins = shop().GetCurrentCoin() - balanceBefore;
    if (c.change == &kWin) {
        ASSERT_GT(coins, 0) << "the bonus bombs paid coins";
    }
    if (c.change == &kItemBuy) coins = price;
    const bool failed = c.failAt < c.change->statements;
    EXPECT_EQ(!store.SaveProblem().empty(), failed) << "the player is told while the change waits";

    if (c.fault == Fault::Recover) {
        RunSeconds(1);
        store.FailAfterWrites(-1);
        RunSeconds(3);  // the game retries on its own every two seconds
        EXPECT_EQ(store.SaveProblem(), "");
    }
    // Kill: the store still fails, so nothing more of this process lands; the
    // next run opens the file afresh.
    const Saved after = Read();
    const bool whole = c.change->whole(before, after, coins);
    const bool none = c.change->none(before, after, coins);
    EXPECT_TRUE(whole || none) << "half landed: progress " << after.progress << ", best score " << after.bestScore
                               << ", order " << after.order << ", balance " << before.balance << " -> "
                               << after.balance << ", cuts " << before.cuts << " -> " << after.cuts;
    EXPECT_EQ(whole, !failed || c.fault == Fault::Recover) << "lost only with the process that held it";
    TakeErrors();
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const Change* change : {&kWin, &kCoinPack, &kItemBuy})
        for (int failAt = 0; failAt <= change->statements; ++failAt)
            for (Fault fault : {Fault::Kill, Fault::Recover})
                if (failAt < change->statements || fault == Fault::Kill) cases.push_back({change, failAt, fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStatement, SaveRestart, testing::ValuesIn(AllCases()), [](const auto& info) {
    const Case& c = info.param;
    return std::string(c.change->name) + "_" + (c.fault == Fault::Kill ? "KilledAt" : "FailingAt") +
           std::to_string(c.failAt);
});

}  // namespace
