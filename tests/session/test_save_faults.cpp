#include <gtest/gtest.h>

#include <string>

#include "menus/Shop.hpp"
#include "tests/common/GameFixture.hpp"

using testing_support::PatternChips;

namespace {

// The store fails at one write of a win or a purchase and at every write after
// it, as a full disk or a killed process would leave it; what the next run
// reads (the store's contents) holds all of the change or none of it.
class SaveFaults : public testing_support::GameTest, public testing::WithParamInterface<int> {
protected:
    // The balance the next run starts with: the first field of the shop record.
    int SavedBalance() { return std::stoi(preferences.GetString(shop().SaveFile, "-1")); }

    // Level 1 with moves to spare, so that the bonus bombs earn coins.
    void BuildOneSwapLevel() {
        BuildGame({Level(R"({"width": 5, "height": 5, "chip": )" +
                         PatternChips(5, 5, {{0, 0, '1'}, {1, 0, '1'}, {3, 0, '1'}, {2, 1, '1'}}) +
                         R"(, "moveCount": 6, "firstStarScore": 5, "thirdStarScore": 9})")});
    }
};

TEST_P(SaveFaults, AWinSavesItsProgressAndCoinsTogether) {
    BuildOneSwapLevel();
    shop().SaveGame();
    const int balanceBefore = SavedBalance();
    StartLevel(1);
    ASSERT_TRUE(DragSwap(2, 1, Side::Bottom));
    preferences.FailAfterWrites(GetParam());
    ASSERT_TRUE(RunUntil([&] { return !session().isPlaying() && PanelsIdle(); }, 60 * 60));
    ASSERT_EQ(page(), "LastYouWin");
    const int earned = shop().GetCurrentCoin() - balanceBefore;
    ASSERT_GT(earned, 0) << "the bonus bombs paid coins";

    const bool landed = preferences.HasKey("Complete_1");
    EXPECT_EQ(preferences.HasKey("Best_Score_1"), landed);
    EXPECT_EQ(SavedBalance(), landed ? balanceBefore + earned : balanceBefore);
    // Three writes: the best score, the completion and the shop record.
    EXPECT_EQ(landed, GetParam() >= 3);
    EXPECT_EQ(TakeErrors().empty(), landed) << "a win that is not saved is reported";
}

TEST_P(SaveFaults, APurchaseSavesItsCoinsAndItsOrderTogether) {
    BuildOneSwapLevel();
    shop().SaveGame();
    const int balanceBefore = SavedBalance();
    preferences.FailAfterWrites(GetParam());
    const bool credited =
        shop().AddCurrentCoinWith(500, [](engine::Preferences& store) { store.SetString("order-7", "credited"); });

    const bool landed = preferences.HasKey("order-7");
    EXPECT_EQ(credited, landed);
    EXPECT_EQ(SavedBalance(), landed ? balanceBefore + 500 : balanceBefore);
    EXPECT_EQ(shop().GetCurrentCoin(), SavedBalance()) << "the balance shown is the one saved";
    EXPECT_EQ(landed, GetParam() >= 2);
    EXPECT_EQ(TakeErrors().empty(), landed) << "a purchase that is not saved is reported";
}

INSTANTIATE_TEST_SUITE_P(FailingAtWrite, SaveFaults, testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
