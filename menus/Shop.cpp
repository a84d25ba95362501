#include "menus/Shop.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>
#include <optional>
#include <string_view>

#include "menus/MenusForPlay.hpp"
#include "menus/UIServer.hpp"
#include "platform/GameObject.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/Preferences.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "session/AudioAssistant.hpp"

thread_local Shop* Shop::Main = nullptr;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { Shop::Main = nullptr; }), true);
// The play reaches these menus through its own interface.
const bool kPlayMenus = MenusForPlay::Install();

constexpr int kUnitsPerPurchase = 5;

// Coin and stock sums stay in range: a huge stored balance must not wrap round.
int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// A decimal integer as the record writes it: an optional minus (a damaged
// record may hold one; a stock below 0 is read as 0), digits, nothing else.
std::optional<int> ParseCount(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

// A damaged record can be any length (megabytes): a log line shows its start and its size.
std::string Excerpt(std::string_view text) {
    constexpr size_t kShown = 64;
    if (text.size() <= kShown) return std::string(text);
    return std::string(text.substr(0, kShown)) + "... (" + std::to_string(text.size()) + " bytes)";
}

// Every field of a record, when all are whole numbers and there are at least
// `fields` of them; the first `fields`. Anything else is a damaged record.
std::optional<std::vector<int>> ParseFields(std::string_view text, size_t fields) {
    std::vector<int> values;
    for (std::string_view part : SplitAtCommas(text)) {
        const std::optional<int> value = ParseCount(part);
        if (!value) return std::nullopt;
        if (values.size() < fields) values.push_back(*value);
    }
    if (values.size() < fields) return std::nullopt;
    return values;
}

std::string JoinFields(const std::vector<int>& fields) {
    std::string record;
    for (size_t i = 0; i < fields.size(); ++i) record += (i ? "," : "") + std::to_string(fields[i]);
    return record;
}

// The stored record with this process's changes on top: the balance moved by
// its change, each item too, and never below 0.
std::vector<int> Merge(const std::vector<int>& stored, const std::vector<long long>& change) {
    std::vector<int> merged(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        // A stock below 0 in a damaged record counts as 0, as when it is read.
        const long long base = i == 0 ? stored[i] : std::max(0, stored[i]);
        const long long sum = std::clamp<long long>(base + change[i], INT_MIN, INT_MAX);
        merged[i] = static_cast<int>(i == 0 ? sum : std::max(0LL, sum));
    }
    return merged;
}

void SetLabel(const engine::Ref<engine::Text>& label, int value) {
    if (engine::Text* text = label.get()) text->text = std::to_string(value);
}

bool Shown(const engine::Ref<engine::GameObject>& screen) {
    const engine::GameObject* object = screen.get();
    return object && object->activeInHierarchy();
}
}  // namespace

void Shop::OnCreate() {
    Main = this;
    CoinPurse::Claim(this);
}

void Shop::OnDestroy() {
    if (Main == this) Main = nullptr;
    CoinPurse::Release(this);
}

void Shop::OnEnable() { LoadGame(); }

engine::Preferences* Shop::Store() {
    return engine::Services::main() ? &engine::Services::main()->Prefs() : nullptr;
}

bool Shop::ValidItem(int index, const char* operation) const {
    if (index >= 0 && static_cast<size_t>(index) < NumberItem.size()) return true;
    engine::Log::Error("Shop", std::string(operation) + ": no item " + std::to_string(index) + " (the shop has " +
                                   std::to_string(NumberItem.size()) + ")");
    return false;
}

int Shop::GetItem(int numberIndex) const {
    if (!ValidItem(numberIndex, "GetItem")) return 0;
    // At 0 or below an item is out of stock, whatever a damaged record said.
    return std::max(0, NumberItem[static_cast<size_t>(numberIndex)].CurrentNumber);
}

void Shop::TakeItem(int ItemNumber) {
    if (!ValidItem(ItemNumber, "TakeItem")) return;
    int& count = NumberItem[static_cast<size_t>(ItemNumber)].CurrentNumber;
    if (count <= 0) return;
    --count;
    if (ItemNumber > 1) UpdateItemIG(ItemNumber - 2);
    SaveGame();
}

void Shop::AddItem(int ItemNumber) {
    if (!ValidItem(ItemNumber, "AddItem")) return;
    Item& item = NumberItem[static_cast<size_t>(ItemNumber)];
    if (YoutCurrentCoin < item.Price) return;
    item.CurrentNumber = SaturatingAdd(std::max(0, item.CurrentNumber), kUnitsPerPurchase);
    UpdateItemIS(ItemNumber);
    if (ItemNumber > 1) UpdateItemIG(ItemNumber - 2);
    ChangeBalance(-item.Price);
    AudioAssistant::Shot("Buy");
}

void Shop::StartGame() {
    YourCoin = YoutCurrentCoin;
    playStartCoin_ = YourCoin;
    playOpen_ = true;
    ShowCoinIG();
}

void Shop::EndGame() {
    // The win panel shows again when the player comes back to it (from the
    // shop, say); the play's coins count once.
    if (!playOpen_) return;
    playOpen_ = false;
    const long long earned = static_cast<long long>(YourCoin) - playStartCoin_;
    YoutCurrentCoin = static_cast<int>(std::clamp<long long>(YoutCurrentCoin + earned, INT_MIN, INT_MAX));
    UpdateCoinIS();
    SaveGame();
}

void Shop::AddCoin(int number) {
    YourCoin = SaturatingAdd(YourCoin, number);
    ShowCoinIG();
}

void Shop::AddCurrentCoin(int coinNum) { ChangeBalance(coinNum); }

bool Shop::AddCurrentCoinWith(int coinNum, const std::function<void(engine::Preferences&)>& alsoWrite) {
    engine::Preferences* store = Store();
    if (!store || SaveFile.empty()) {
        engine::Log::Error("Shop", "a purchase cannot be saved: no preference store or SaveFile key");
        return false;
    }
    const std::vector<int> savedBefore = saved_;
    engine::PreferenceBatch batch(*store);
    WriteRecord(*store, SaturatingAdd(YoutCurrentCoin, coinNum));
    alsoWrite(*store);
    if (!batch.Commit()) {
        saved_ = savedBefore;
        engine::Log::Error("Shop", "a purchase of " + std::to_string(coinNum) +
                                       " coins could not be saved; it is not credited yet");
        return false;
    }
    ApplyBalance(coinNum);
    AdoptStoredRecord();
    return true;
}

void Shop::ChangeBalance(int delta) {
    ApplyBalance(delta);
    SaveGame();
}

void Shop::ApplyBalance(int delta) {
    YoutCurrentCoin = SaturatingAdd(YoutCurrentCoin, delta);
    UpdateCoinIS();
    if (playOpen_) {
        // The level's earnings stay what the bombs made.
        YourCoin = SaturatingAdd(YourCoin, delta);
        playStartCoin_ = SaturatingAdd(playStartCoin_, delta);
        ShowCoinIG();
    }
}

void Shop::UpdateItemIS(int index) {
    if (index < 0 || static_cast<size_t>(index) >= ShowItemNumberIS.size() ||
        static_cast<size_t>(index) >= NumberItem.size())
        return;
    SetLabel(ShowItemNumberIS[static_cast<size_t>(index)], NumberItem[static_cast<size_t>(index)].CurrentNumber);
}

void Shop::UpdateItemIG(int index) {
    if (index < 0 || static_cast<size_t>(index) >= ShowItemNumberIG.size() ||
        static_cast<size_t>(index) + 2 >= NumberItem.size())
        return;
    SetLabel(ShowItemNumberIG[static_cast<size_t>(index)], NumberItem[static_cast<size_t>(index) + 2].CurrentNumber);
}

void Shop::UpdateCoinIS() { SetLabel(CointIS, YoutCurrentCoin); }

void Shop::ShowCoinIG() { SetLabel(CoinIG, YourCoin); }

void Shop::UpdateAllIS() {
    for (size_t i = 0; i < ShowItemNumberIS.size(); ++i) UpdateItemIS(static_cast<int>(i));
    UpdateCoinIS();
}

void Shop::UpdateAllIG() {
    for (size_t i = 0; i < ShowItemNumberIG.size(); ++i) UpdateItemIG(static_cast<int>(i));
    if (gameObject().activeInHierarchy()) StartRoutine(ShowCoinIGLater());
}

engine::Routine Shop::ShowCoinIGLater() {
    co_await engine::Wait::Seconds(0.2);
    ShowCoinIG();
}

void Shop::SaveGame() {
    engine::Preferences* store = Store();
    if (!store || SaveFile.empty()) {
        engine::Log::Error("Shop", std::string("the shop record is not saved: ") +
                                       (store ? "no SaveFile key is set" : "the scene has no preference store"));
        return;
    }
    WriteRecord(*store, YoutCurrentCoin);
    AdoptStoredRecord();
    store->Save();
    if (const std::string problem = store->SaveProblem(); !problem.empty())
        engine::Log::Warning("Shop", "the record is kept but not written yet: " + problem);
    else
        engine::Log::Info("Shop", "Saved");
}

std::vector<int> Shop::RecordFields(int balance) const {
    std::vector<int> fields{balance};
    for (const Item& item : NumberItem) fields.push_back(item.CurrentNumber);
    return fields;
}

bool Shop::WriteRecord(engine::Preferences& store, int balance) {
    if (SaveFile.empty()) return false;
    const std::vector<int> wanted = RecordFields(balance);
    // What this process changed since it last read or wrote the record; with
    // nothing known, the record is written as it stands here.
    std::vector<long long> change;
    if (saved_.size() == wanted.size())
        for (size_t i = 0; i < wanted.size(); ++i) change.push_back(static_cast<long long>(wanted[i]) - saved_[i]);
    // The record the write made, for AdoptStoredRecord (the last one made, when
    // a write that had to wait is made again as it lands).
    auto written = std::make_shared<std::vector<int>>();
    // Applied to the record as stored when the write lands, so that a purchase
    // another game process saved in the meantime is kept, not overwritten.
    store.UpdateString(SaveFile, [wanted, change, written](std::optional<std::string_view> stored) {
        *written = wanted;
        if (!change.empty() && stored)
            if (const std::optional<std::vector<int>> fields = ParseFields(*stored, wanted.size()))
                *written = Merge(*fields, change);
        // Otherwise there is no record yet, or a damaged one (its text was kept
        // aside when it was read): the record as it stands here.
        return JoinFields(*written);
    });
    written_ = std::move(written);
    saved_ = wanted;
    return true;
}

void Shop::AdoptStoredRecord() {
    const std::shared_ptr<std::vector<int>> written = std::move(written_);
    // Not written (a store that refused it), or nothing changed elsewhere.
    if (!written || written->size() != saved_.size() || *written == saved_) return;
    const std::vector<int>& stored = *written;
    // Another game process changed the record too: the merged record is the
    // player's stock and balance here as well.
    for (size_t i = 0; i < NumberItem.size(); ++i) NumberItem[i].CurrentNumber = std::max(0, stored[i + 1]);
    UpdateAllIS();
    for (size_t i = 0; i < ShowItemNumberIG.size(); ++i) UpdateItemIG(static_cast<int>(i));
    const long long move = static_cast<long long>(stored[0]) - YoutCurrentCoin;
    ApplyBalance(static_cast<int>(std::clamp<long long>(move, INT_MIN, INT_MAX)));
    saved_ = RecordFields(YoutCurrentCoin);
}

void Shop::LoadGame() {
    engine::Preferences* store = Store();
    if (!store || SaveFile.empty()) {
        engine::Log::Warning("Shop", std::string("the shop record is not loaded: ") +
                                         (store ? "no SaveFile key is set" : "the scene has no preference store"));
        return;
    }
    // No record yet: the authored balance and stock stand until the first save.
    if (!store->HasKey(SaveFile)) {
        saved_ = RecordFields(YoutCurrentCoin);
        return;
    }
    const std::string where = "record '" + SaveFile + "'";
    bool damaged = false;
    // A record stored as a number (by hand, or by another program) is read as its digits.
    constexpr std::string_view kNotText = "\x01not text\x01";
    std::string text = store->GetString(SaveFile, kNotText);
    if (text == kNotText) {
        text = std::to_string(store->GetInt(SaveFile));
        engine::Log::Error("Shop", where + " is stored as the number " + text + ", not as text; read as '" + text + "'");
        damaged = true;
    }
    const std::vector<std::string_view> parts = SplitAtCommas(text);
    auto fieldProblem = [&](size_t field, const std::string& what, std::string_view value, const std::string& keeps) {
        engine::Log::Error("Shop", where + ": field " + std::to_string(field + 1) + " (" + what + ") '" +
                                       Excerpt(value) + "' is not a whole number; " + keeps);
        damaged = true;
    };

    if (std::optional<int> balance = ParseCount(parts[0]))
        YoutCurrentCoin = *balance;
    else
        fieldProblem(0, "the balance", parts[0], "the balance stays " + std::to_string(YoutCurrentCoin));

    const size_t values = parts.size() - 1;
    for (size_t k = 1; k < parts.size() && k - 1 < NumberItem.size(); ++k) {
        Item& item = NumberItem[k - 1];
        if (std::optional<int> count = ParseCount(parts[k])) {
            if (*count < 0)
                engine::Log::Warning("Shop", where + ": field " + std::to_string(k + 1) + " (item " +
                                                 std::to_string(k - 1) + ") is " + std::to_string(*count) +
                                                 "; a stock below 0 counts as 0");
            item.CurrentNumber = std::max(0, *count);
        } else
            fieldProblem(k, "item " + std::to_string(k - 1), parts[k],
                         "the item keeps " + std::to_string(item.CurrentNumber));
    }
    if (values < NumberItem.size()) {
        engine::Log::Error("Shop", where + " '" + Excerpt(text) + "' holds " + std::to_string(values) + " item counts for " +
                                       std::to_string(NumberItem.size()) + " items; field " +
                                       std::to_string(values + 2) + " (item " + std::to_string(values) +
                                       ") on is missing and those items keep their counts");
        damaged = true;
    } else if (values > NumberItem.size()) {
        engine::Log::Warning("Shop", where + " '" + Excerpt(text) + "' holds " + std::to_string(values) + " item counts for " +
                                         std::to_string(NumberItem.size()) + " items; the last " +
                                         std::to_string(values - NumberItem.size()) + " are ignored");
        damaged = true;
    }
    saved_ = RecordFields(YoutCurrentCoin);
    // The next save rewrites the record from what was read; the text as it
    // was stays beside it for whoever looks into the problem.
    if (damaged) {
        store->SetString(SaveFile + ".unreadable", text);
        store->Save();
    }
}

void Shop::OnApplicationPause(bool paused) {
    if (paused) SaveGame();
}

void Shop::OnApplicationQuit() { SaveGame(); }

void Shop::OnUpdate() {
    const engine::Input* input = engine::Services::main() ? engine::Services::main()->input : nullptr;
    if (input && input->GetKeyUp(engine::Key::Escape)) BackKey();
}

void Shop::BackKey() {
    if (backKeyTaken && backKeyTaken()) return;
    UIServer* server = UIServer::main();
    // The back key is the player's: dropped during a page transition like a
    // tap, so a press while the start screen animates away does not quit.
    if (server && server->busy()) return;
    if (Shown(StartScreen)) {
        if (quitApplication)
            quitApplication();
        else
            engine::Log::Warning("Shop", "back key on the start screen: the app has set no way to quit");
        return;
    }
    if (!server) return;
    if (Shown(ShopScreen) || Shown(SettingsPopup))
        server->ShowPreviousPageOnTap();
    else if (Shown(LevelList) && Shown(LevelSelected))
        server->ShowPageOnTap("LevelList");
    else if (Shown(LevelList))
        server->ShowPageOnTap("MainMenu");
    else if (Shown(Field))
        server->ShowPageOnTap("Pause");
}
