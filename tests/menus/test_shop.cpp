/*
 * Checks the shop's coins, stock, labels and saved record on a small scene of its own, without the
 * game's pages. A test builds the shop, changes it through its methods or fields, and then reads
 * the balance, the label texts, the stored preference, the reported errors or the count of sounds
 * played. The record is one line of text: the balance, then one count per item, separated by
 * commas. Coins earned in a level are kept apart between the start and the end of a game and join
 * the balance only when the game ends as won.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "menus/OpenPanel.hpp"
#include "menus/Shop.hpp"
#include "platform/ui/Graphic.hpp"
#include "session/AudioAssistant.hpp"
#include "tests/menus/MenuFixture.hpp"

namespace {

// The preference key of the record; the copy of a damaged record lies under the same key with
// ".unreadable" added.
constexpr const char* kKey = "TestShop";

// A shop of seven items with its labels, balance 100, prices 10 to 70 and one
// unit of each item, as a scene would author it.
class ShopTest : public menus_test::MenuTest {
protected:
    // Set up before any shop exists, with the test backend as output, so that the tests can count
    // the purchase sounds.
    ShopTest() {
        auto& audio = scene().CreateObject("Audio").AddComponent<AudioAssistant>();
        audio.output = &backend().audio();
        audio.buy = {"buy-chime"};
    }

    Shop& MakeShop() {
        // The shop reads its record when it is created, and its key and default values are
        // assigned only after the component is added. Holding creation open until the fields are
        // filled lets a stored record replace the defaults and not the other way round.
        scene().BeginCreation();
        engine::GameObject& object = scene().CreateObject("Shop");
        Shop& shop = object.AddComponent<Shop>();
        for (int i = 0; i < 7; ++i) shop.NumberItem.push_back({10 * (i + 1), 1});
        shop.YoutCurrentCoin = 100;
        shop.SaveFile = kKey;
        shop.CoinIG = &Label(object, "CoinIG");
        shop.CointIS = &Label(object, "CointIS");
        for (int i = 0; i < 7; ++i) shop.ShowItemNumberIS.emplace_back(&Label(object, "IS" + std::to_string(i)));
        // There are fewer play-screen labels than items, and the numbering is shifted: the tests
        // below expect item 3 on label 1 and item 4 on label 2.
        for (int i = 0; i < 5; ++i) shop.ShowItemNumberIG.emplace_back(&Label(object, "IG" + std::to_string(i)));
        scene().EndCreation();
        return shop;
    }

    engine::Text& Label(engine::GameObject& parent, const std::string& name) {
        auto& text = scene().CreateObject(name, &parent).AddComponent<engine::Text>();
        // The dash marks a label nobody has written to, which lets a test tell "not refreshed"
        // from "refreshed to the same value".
        text.text = "-";
        return text;
    }

    static std::vector<int> Stock(const Shop& shop) {
        std::vector<int> out;
        for (const Item& item : shop.NumberItem) out.push_back(item.CurrentNumber);
        return out;
    }
    static std::vector<std::string> Labels(const std::vector<engine::Ref<engine::Text>>& labels) {
        std::vector<std::string> out;
        for (const auto& label : labels) out.push_back(label->text);
        return out;
    }
    // The default separates a record that was never written from one that is empty.
    std::string Saved() { return preferences.GetString(kKey, "<none>"); }
};

// ---- The saved record ----

TEST_F(ShopTest, RecordRoundTripsInItsExactFormat) {
    Shop& shop = MakeShop();
    shop.YoutCurrentCoin = 7;
    for (Item& item : shop.NumberItem) item.CurrentNumber = 0;
    shop.NumberItem[2].CurrentNumber = 5;
    shop.SaveGame();
    // The balance comes first and then items 0 to 6, so the five units of item 2 stand in the
    // fourth field.
    EXPECT_EQ(Saved(), "7,0,0,5,0,0,0,0");

    // Both values are spoiled in memory first, so the checks pass only if loading really brings
    // them back.
    shop.YoutCurrentCoin = 1;
    shop.NumberItem[2].CurrentNumber = 0;
    shop.LoadGame();
    EXPECT_EQ(shop.YoutCurrentCoin, 7);
    EXPECT_EQ(Stock(shop), (std::vector<int>{0, 0, 5, 0, 0, 0, 0}));
}

TEST_F(ShopTest, NoRecordLeavesTheAuthoredValues) {
    Shop& shop = MakeShop();
    EXPECT_EQ(shop.YoutCurrentCoin, 100);
    EXPECT_EQ(Stock(shop), (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
    // Creating a shop must not write a record by itself.
    EXPECT_FALSE(preferences.HasKey(kKey));
}

TEST_F(ShopTest, RecordIsReadWhenTheShopIsCreatedAndEachTimeItIsEnabled) {
    preferences.SetString(kKey, "300,9,8,7,6,5,4,3");
    Shop& shop = MakeShop();
    EXPECT_EQ(shop.YoutCurrentCoin, 300);
    EXPECT_EQ(Stock(shop), (std::vector<int>{9, 8, 7, 6, 5, 4, 3}));
    // Changed behind the shop's back; only switching the component off and on again makes it read
    // the new text.
    preferences.SetString(kKey, "5,0,0,0,0,0,0,-2");
    shop.SetEnabled(false);
    shop.SetEnabled(true);
    EXPECT_EQ(shop.YoutCurrentCoin, 5);
    EXPECT_EQ(shop.NumberItem[6].CurrentNumber, 0) << "stock below 0 reads back as out of stock";
}

// Every change of the balance or the stock is on disk at once: a phone may end
// the game at any moment without telling it.
struct SaveCase {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Shop&);
    const char* record;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class ShopSaves : public ShopTest, public testing::WithParamInterface<SaveCase> {};

// The test never saves by itself, so the record can only come from the change being tried.
TEST_P(ShopSaves, AfterEveryChange) {
    Shop& shop = MakeShop();
    GetParam().change(shop);
    EXPECT_EQ(Saved(), GetParam().record);
}

// Buying item 2 costs 30 of the 100 coins and adds five units to the one in stock, hence 70 and 6.
// "Background" writes the balance field directly, which saves nothing, so the record there proves
// that the pause call saves.
INSTANTIATE_TEST_SUITE_P(
    Changes, ShopSaves,
    testing::Values(SaveCase{"Buy", [](Shop& s) { s.AddItem(2); }, "70,1,1,6,1,1,1,1"},
                    SaveCase{"Spend", [](Shop& s) { s.TakeItem(1); }, "100,1,0,1,1,1,1,1"},
                    SaveCase{"CoinPack", [](Shop& s) { s.AddCurrentCoin(250); }, "350,1,1,1,1,1,1,1"},
                    SaveCase{"WonLevel",
                             [](Shop& s) {
                                 s.StartGame();
                                 s.AddCoin(4);
                                 s.EndGame();
                             },
                             "104,1,1,1,1,1,1,1"},
                    SaveCase{"Background", [](Shop& s) {
                                 s.YoutCurrentCoin = 42;  // written past the shop's methods
                                 s.OnApplicationPause(true);
                             },
                             "42,1,1,1,1,1,1,1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DamagedCase {
    const char* name;
    const char* record;
    int balance;
    std::vector<int> stock;
    std::vector<std::string> errors;  // a piece of each error, in order
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedRecord : public ShopTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedRecord, KeepsWhatParsesNamesTheFieldAndKeepsTheText) {
    const DamagedCase& c = GetParam();
    // Stored before the shop is built, because creation is what reads it.
    preferences.SetString(kKey, c.record);
    Shop& shop = MakeShop();
    EXPECT_EQ(shop.YoutCurrentCoin, c.balance);
    EXPECT_EQ(Stock(shop), c.stock);
    const std::vector<std::string> errors = TakeErrors();
    // The loop below indexes both lists together, so their lengths must agree first.
    ASSERT_EQ(errors.size(), c.errors.size()) << testing::PrintToString(errors);
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
        EXPECT_NE(errors[i].find(std::string("'") + kKey + "'"), std::string::npos) << errors[i];
    }
    // Expected for all cases, including the two that report no error: the original text is kept
    // whenever the record is not in its exact form.
    EXPECT_EQ(preferences.GetString(std::string(kKey) + ".unreadable"), c.record);
    // This save replaces the main record with a well-formed one; the copy must not be touched by
    // it.
    shop.SaveGame();
    EXPECT_EQ(preferences.GetString(std::string(kKey) + ".unreadable"), c.record)
        << "the text as it was survives the next save";
}

// A field that cannot be read keeps the default, 100 for the balance and 1 for an item, while its
// neighbours still load: "50,2,x,2,..." gives 2, 1, 2. A blank before a digit makes the field
// unreadable, and 99999999999 fails because it does not fit an int. In "Short" the items without a
// field keep their 1.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecord,
    testing::Values(
        DamagedCase{"BadBalance", "lots,2,2,2,2,2,2,2", 100, {2, 2, 2, 2, 2, 2, 2}, {"field 1 (the balance) 'lots'"}},
        DamagedCase{"BadItem", "50,2,x,2,2,2,2,2", 50, {2, 1, 2, 2, 2, 2, 2}, {"field 3 (item 1) 'x'"}},
        DamagedCase{"EmptyField", "50,2,,2,2,2,2,2", 50, {2, 1, 2, 2, 2, 2, 2}, {"field 3 (item 1) ''"}},
        DamagedCase{"Spaces", "50, 2,2,2,2,2,2,2", 50, {1, 2, 2, 2, 2, 2, 2}, {"field 2 (item 0) ' 2'"}},
        DamagedCase{"TooBig", "99999999999,2,2,2,2,2,2,2", 100, {2, 2, 2, 2, 2, 2, 2}, {"field 1 (the balance)"}},
        DamagedCase{"Short", "50,2,2", 50, {2, 2, 1, 1, 1, 1, 1}, {"holds 2 item counts for 7 items; field 4 (item 2)"}},
        DamagedCase{"Empty", "", 100, {1, 1, 1, 1, 1, 1, 1}, {"field 1 (the balance) ''", "holds 0 item counts"}},
        DamagedCase{"TrailingComma", "50,2,2,2,2,2,2,2,", 50, {2, 2, 2, 2, 2, 2, 2}, {}},
        // Values past the item list are ignored (with a warning), never indexed.
        DamagedCase{"Longer", "50,2,2,2,2,2,2,2,9,9", 50, {2, 2, 2, 2, 2, 2, 2}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Buying and spending ----

TEST_F(ShopTest, BuyingTakesThePriceAndGivesFiveUnits) {
    Shop& shop = MakeShop();
    // Price and balance are equal, so this also pins that the last coin may be spent.
    shop.YoutCurrentCoin = 50;
    shop.NumberItem[3].Price = 50;
    shop.AddItem(3);
    EXPECT_EQ(shop.YoutCurrentCoin, 0);
    EXPECT_EQ(shop.GetItem(3), 6);
    EXPECT_EQ(shop.CointIS->text, "0");
    EXPECT_EQ(shop.ShowItemNumberIS[3]->text, "6");
    EXPECT_EQ(shop.ShowItemNumberIG[1]->text, "6") << "a booster bought during a level shows on the play screen";
    EXPECT_EQ(backend().audio().CountOf("Buy"), 1u);

    RunFrames(10);  // past the sound's mix window
    // Reset to the dash so that a refused purchase can be seen to leave the label alone.
    shop.ShowItemNumberIS[3]->text = "-";
    shop.AddItem(3);
    EXPECT_EQ(shop.GetItem(3), 6);
    EXPECT_EQ(shop.ShowItemNumberIS[3]->text, "-");
    EXPECT_EQ(backend().audio().CountOf("Buy"), 1u) << "no coins: no sound";
}

TEST_F(ShopTest, SpendingRefreshesOnlyTheBoosterLabels) {
    Shop& shop = MakeShop();
    // Items 0 and 1 have no label on the play screen, so of the three only item 4 shows there, on
    // label 2. The store's labels must keep their dashes.
    for (int index : {0, 1, 4}) shop.TakeItem(index);
    EXPECT_EQ(Stock(shop), (std::vector<int>{0, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(Labels(shop.ShowItemNumberIG), (std::vector<std::string>{"-", "-", "0", "-", "-"}));
    EXPECT_EQ(Labels(shop.ShowItemNumberIS), std::vector<std::string>(7, "-"));
}

TEST_F(ShopTest, ItemIndexOutsideTheListIsReported) {
    Shop& shop = MakeShop();
    EXPECT_EQ(shop.GetItem(7), 0);
    shop.TakeItem(-1);
    shop.AddItem(9);
    const std::vector<std::string> errors = TakeErrors();
    // One error per call. None of the three may touch the balance or read outside the list, and an
    // unknown item counts as a stock of 0.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("GetItem: no item 7"), std::string::npos) << errors[0];
    EXPECT_EQ(shop.YoutCurrentCoin, 100);
}

// ---- Coins of a level ----

TEST_F(ShopTest, WonLevelAddsItsEarningsOnce) {
    Shop& shop = MakeShop();
    shop.StartGame();
    // The label shows balance plus earnings while the level runs: 100 + 1 + 2 + 5 = 108. The
    // balance itself must reach 108 only through the end of the game.
    for (int coins : {1, 2, 5}) shop.AddCoin(coins);
    EXPECT_EQ(shop.CoinIG->text, "108");
    shop.EndGame();
    EXPECT_EQ(shop.YoutCurrentCoin, 108);
    shop.EndGame();  // the win panel shown again
    EXPECT_EQ(shop.YoutCurrentCoin, 108);
    EXPECT_EQ(shop.CointIS->text, "108");
}

TEST_F(ShopTest, LostLevelKeepsNoEarnings) {
    Shop& shop = MakeShop();
    shop.StartGame();
    shop.AddCoin(20);
    // Starting again without ending the game discards the 20 coins, so only the later 3 are added:
    // 100 + 3 = 103.
    shop.StartGame();  // the next level, or the same again
    shop.AddCoin(3);
    shop.EndGame();
    EXPECT_EQ(shop.YoutCurrentCoin, 103);
}

TEST_F(ShopTest, PurchasesDuringALevelAreNeitherLostNorCountedTwice) {
    Shop& shop = MakeShop();
    shop.StartGame();
    shop.AddCoin(8);
    shop.AddItem(2);            // 30 coins, from the shop opened during the level
    shop.AddCurrentCoin(50);    // a coin pack paid during the level
    shop.AddCoin(2);
    // 100 + 8 earned - 30 spent + 50 paid + 2 earned = 130. Purchases act on the balance at once
    // and earnings wait for the end, so the two must not overwrite each other.
    EXPECT_EQ(shop.YourCoin, 130) << "the play screen shows what the player owns";
    EXPECT_EQ(shop.CoinIG->text, "130");
    shop.EndGame();
    EXPECT_EQ(shop.YoutCurrentCoin, 130);
    EXPECT_EQ(Saved(), "130,1,1,6,1,1,1,1");
}

TEST_F(ShopTest, WinPanelCommitsEachTimeItShowsButCountsOnce) {
    Shop& shop = MakeShop();
    engine::GameObject& win = scene().CreateObject("Win");
    // Kept inactive until the panel has its name, because the name decides what happens when the
    // panel opens.
    win.SetActive(false);
    win.AddComponent<OpenPanel>().Name = "Win";
    shop.StartGame();
    shop.AddCoin(10);
    // Showing the win panel is what ends the game here; the test never calls the shop for it.
    win.SetActive(true);
    EXPECT_EQ(shop.YoutCurrentCoin, 110);
    win.SetActive(false);  // to the shop and back
    win.SetActive(true);
    EXPECT_EQ(shop.YoutCurrentCoin, 110);
}

struct OpenCase {
    const char* name;
    const char* panel;
    bool shopLabels, playLabels;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class PanelRefresh : public ShopTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(PanelRefresh, ByExactName) {
    Shop& shop = MakeShop();
    engine::GameObject& panel = scene().CreateObject("Panel");
    panel.SetActive(false);
    panel.AddComponent<OpenPanel>().Name = GetParam().panel;
    panel.SetActive(true);
    // Compares two truth values: the label must read "1" exactly when the case says so and
    // otherwise keep its dash.
    EXPECT_EQ(shop.ShowItemNumberIS[6]->text == "1", GetParam().shopLabels);
    EXPECT_EQ(shop.CointIS->text == "100", GetParam().shopLabels);
    EXPECT_EQ(shop.ShowItemNumberIG[4]->text == "1", GetParam().playLabels);
}

// Names match exactly, case included: "Shop" refreshes the store's labels, "Game" the play
// screen's, and "shop" or "Pause" neither.
INSTANTIATE_TEST_SUITE_P(Names, PanelRefresh,
                         testing::Values(OpenCase{"Shop", "Shop", true, false}, OpenCase{"Game", "Game", false, true},
                                         OpenCase{"Lowercase", "shop", false, false},
                                         OpenCase{"Other", "Pause", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopTest, PlayScreenCoinLabelFollowsAfterAFifthOfAGameSecond) {
    Shop& shop = MakeShop();
    shop.YourCoin = 55;
    shop.UpdateAllIG();
    // The item labels are written at once; only the coin label waits.
    EXPECT_EQ(Labels(shop.ShowItemNumberIG), std::vector<std::string>(5, "1"));
    EXPECT_EQ(shop.CoinIG->text, "-");
    // The wait counts game time, so thirty frames with the scale at zero bring it no further.
    scene().time().SetTimeScale(0);
    RunFrames(30);
    EXPECT_EQ(shop.CoinIG->text, "-") << "game time stands still";
    scene().time().SetTimeScale(1);
    // A fifth of a second is reached on the twelfth frame, so the label must still be untouched
    // after eleven and be written by the next one.
    RunFrames(11);
    EXPECT_EQ(shop.CoinIG->text, "-");
    RunFrame();
    EXPECT_EQ(shop.CoinIG->text, "55");
}

}  // namespace

namespace {

// A damaged record with stock below zero: out of stock everywhere, and never lower.
TEST_F(ShopTest, StockBelowZeroInARecordIsOutOfStockAndNeverGoesLower) {
    preferences.SetString(kKey, "200,-3,-3,-3,-3,-3,-3,-3");
    Shop& shop = MakeShop();
    // Reads the same text a second time, so the result must not depend on how often it is loaded.
    shop.LoadGame();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(shop.GetItem(i), 0) << "item " << i;
    shop.TakeItem(1);
    EXPECT_EQ(shop.GetItem(1), 0);
    shop.AddItem(1);
    EXPECT_EQ(shop.GetItem(1), 5) << "a purchase gives its five units from nothing";
    // Item 1 costs 20, so 200 becomes 180. The other items are saved as 0, so the negative counts
    // do not return to the record.
    EXPECT_EQ(Saved(), "180,0,5,0,0,0,0,0");
}

// A balance at the top of the range takes more coins without wrapping round.
TEST_F(ShopTest, CoinSumsStayInRange) {
    Shop& shop = MakeShop();
    // Five below the largest int, so adding ten would pass the top; the sum must stop at the
    // maximum while the level runs, when it ends, and when a coin pack is added.
    shop.YoutCurrentCoin = INT_MAX - 5;
    shop.StartGame();
    shop.AddCoin(10);
    EXPECT_EQ(shop.YourCoin, INT_MAX);
    shop.EndGame();
    EXPECT_EQ(shop.GetCurrentCoin(), INT_MAX);
    shop.AddCurrentCoin(1000);
    EXPECT_EQ(shop.GetCurrentCoin(), INT_MAX);
}

}  // namespace

namespace {

// A record stored as a number keeps its value as the balance and beside the record.
TEST_F(ShopTest, ARecordStoredAsANumberIsReadAsItsDigitsAndKept) {
    // An integer where the shop expects text: its digits become the first field, the balance, and
    // no item counts follow.
    preferences.SetInt(kKey, 4321);
    Shop& shop = MakeShop();
    shop.LoadGame();
    EXPECT_EQ(shop.GetCurrentCoin(), 4321);
    EXPECT_EQ(preferences.GetString(std::string(kKey) + ".unreadable", "<none>"), "4321");
    const auto errors = TakeErrors();
    // Only the first error is examined, so further errors, for instance about the missing item
    // counts, do not break the test.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("stored as the number 4321"), std::string::npos) << errors.front();
}

}  // namespace
