#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>


#include "pieces/CoinPurse.hpp"
#include "platform/Component.hpp"
#include "platform/Ref.hpp"

namespace engine {
class GameObject;
class Preferences;
class Text;
}  // namespace engine

// One stock entry of the shop; its index in the list is its identity:
// 0 extra time, 1 extra moves, 2 cut, 3 free bombs, 4 switch, 5 shake, 6 finger.
struct Item {
    int Price = 0;          // coins for one purchase of 5 units
    int CurrentNumber = 0;  // units the player holds
};

// The player's coins and item stock, the shop and play screen counters, the
// saved record and the back key of the menu screens. One instance, on an
// object that stays enabled for the whole run.
//
// Coins: the balance `YoutCurrentCoin` is what the player owns; the play
// counter `YourCoin` is what the play screen shows during a level: the balance
// at StartGame plus the coins of the bombs made since. EndGame, when the win
// panel shows, adds the level's earnings (the play counter's growth since
// StartGame) to the balance, once per play; a lost or left level keeps none.
// Balance changes during a level (a purchase, a coin pack) move the play
// counter with them, so they are neither lost nor counted twice.
//
// Saved record, under the key SaveFile: the balance, then every item's
// CurrentNumber in index order, decimal, joined by single commas
// ("120,3,2,0,0,1,0,0"). Written after every change of the balance or the
// stock, when the app goes to the background and when it quits. The play
// counter is not saved. A save writes this process's changes since it last
// read or wrote the record onto the record as stored, in one transaction, so
// a second game process on the same store never makes a purchase vanish.
class Shop : public engine::Component, public CoinPurse {
public:
    static thread_local Shop* Main;

    std::vector<Item> NumberItem;
    int YourCoin = 0;         // play counter
    int YoutCurrentCoin = 0;  // balance
    engine::Ref<engine::Text> CoinIG;   // play screen: YourCoin
    engine::Ref<engine::Text> CointIS;  // shop screen: YoutCurrentCoin
    std::vector<engine::Ref<engine::Text>> ShowItemNumberIS;  // label i: item i
    std::vector<engine::Ref<engine::Text>> ShowItemNumberIG;  // label i: item i + 2
    std::string SaveFile;
    // Tested by the back key; a screen counts while it and its parents are active.
    engine::Ref<engine::GameObject> StartScreen, ShopScreen, LevelList, LevelSelected, Field, PauseMenu, SettingsPopup;
    // What the back key on the start screen calls; the app sets it.
    std::function<void()> quitApplication;
    // Whether something over the pages (the payment overlays) takes this frame's
    // back key; the builder of that screen sets it.
    std::function<bool()> backKeyTaken;

    int GetItem(int numberIndex) const;
    // Never below 0: an item out of stock stays at 0.
    void TakeItem(int ItemNumber);
    // A buy button: 5 units for the item's price, or nothing without the coins.
    void AddItem(int ItemNumber);
    void StartGame();
    void EndGame();
    // A bomb's coins, into the play counter.
    void AddCoin(int number) override;
    int GetCurrentCoin() const { return YoutCurrentCoin; }
    // A paid coin pack, into the balance.
    void AddCurrentCoin(int coinNum);
    // The same, saved in one store batch with what alsoWrite writes (a payment
    // order marked credited), so that both land or neither does. When the
    // batch does not land the balance stays as it was and false is returned.
    bool AddCurrentCoinWith(int coinNum, const std::function<void(engine::Preferences&)>& alsoWrite);

    void UpdateItemIS(int index);
    void UpdateItemIG(int index);
    void UpdateCoinIS();
    void ShowCoinIG();
    void UpdateAllIS();
    // The stock labels now, the coin label 0.2 s of game time later.
    void UpdateAllIG();

    void LoadGame();
    void SaveGame();
    // Called by the app: going to the background (a phone may end the process
    // there without notice) and quitting.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // Between StartGame and EndGame of a level not yet committed.
    bool playOpen() const { return playOpen_; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    static engine::Preferences* Store();
    bool ValidItem(int index, const char* operation) const;
    void ChangeBalance(int delta);
    // The balance, its labels and the play counter, without saving.
    void ApplyBalance(int delta);
    // The record's fields with this balance: the balance, then each item's count.
    std::vector<int> RecordFields(int balance) const;
    // Writes the record with this balance, as this process's changes applied
    // to the record stored when the write lands; false when there is no key.
    bool WriteRecord(engine::Preferences& store, int balance);
    // Takes on the record the last write made, when another process's changes are in it.
    void AdoptStoredRecord();
    void BackKey();
    engine::Routine ShowCoinIGLater();

    std::vector<int> saved_;  // the record as last read or written here; empty: not known
    std::shared_ptr<std::vector<int>> written_;  // what the last write made of the stored record
    int playStartCoin_ = 0;
    bool playOpen_ = false;
};
