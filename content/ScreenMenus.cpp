/*
 * Builds the start, store, pause, offer, settings and end-of-level screens and the booster page by
 * hanging kit widgets under the panel that is passed in, then attaching the components that give
 * them life. A tap runs a handler that either follows a Ref to a component on its own button or
 * looks up the running session, shop, audio or payment object at that moment and does nothing if
 * it is absent. Labels that change, such as coins and stock, are handed to the shop. Prices
 * written into captions are read once during building, so the shop's item list has to be filled
 * first.
 */
#include <string>
#include <utility>

#include "content/Screens.hpp"
#include "content/UiKit.hpp"
#include "menus/Affordable.hpp"
#include "menus/PageButton.hpp"
#include "menus/Shop.hpp"
#include "payments/PaymentCtrl.hpp"
#include "platform/Component.hpp"
#include "platform/DataFolder.hpp"
#include "platform/GameObject.hpp"
#include "platform/Ref.hpp"
#include "platform/Preferences.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"
#include "session/AudioAssistant.hpp"
#include "session/HudCounters.hpp"
#include "session/HudMasks.hpp"
#include "session/ScoreBar.hpp"
#include "session/SessionAssistant.hpp"

using engine::GameObject;
using kit::Bottom;
using kit::Centre;
using kit::Place;
using kit::Top;

namespace {

// Renaming this key would lose the saved choice, because a key that is missing reads as 1, which
// means on.
constexpr const char* kEffectsKey = "Effects";

// The music switch's glyph follows the saved state each time it is shown and
// after every tap.
class MusicIcon : public engine::Component {
public:
    // Both conditions must hold for the "off" glyph, so with no audio assistant the switch shows
    // music as on.
    void Refresh() {
        const AudioAssistant* audio = AudioAssistant::main();
        if (auto* image = GetComponent<engine::ImageGraphic>())
            image->picture = audio && audio->mute ? "IconMusicOff" : "IconMusic";
    }

protected:
    // The start screen, the pause menu and the settings popup each have their own copy of this
    // switch. A tap refreshes only the copy tapped; the others catch up here when they are next
    // shown.
    void OnEnable() override { Refresh(); }
};

// The button starts with the "on" picture, and the icon component corrects it from the real state
// when enabled.
void MusicButton(engine::Scene& scene, GameObject& parent, const Place& place) {
    engine::Button& button = kit::IconButton(scene, parent, "MuteButton", "IconMusic", place);
    MusicIcon& icon = button.gameObject().AddComponent<MusicIcon>();
    kit::OnClick(button, [ref = engine::Ref<MusicIcon>(icon)] {
        // The assistant acts before the icon refreshes, because Refresh reads mute; in the other
        // order the glyph would lag one tap behind.
        if (AudioAssistant* audio = AudioAssistant::main()) audio->MuteButton();
        if (MusicIcon* i = ref.get()) i->Refresh();
    });
}

// Null until the services exist. The pointer is fetched anew on each call, and both callers test
// it.
engine::Preferences* Store() { return engine::Services::main() ? &engine::Services::main()->Prefs() : nullptr; }

// The effects switch: on unless the store says "Effects" 0, which the sound player reads
// before each effect. Its glyph follows the saved state as the music switch's does.
class EffectsIcon : public engine::Component {
public:
    // On is the answer when in doubt: no store gives true, a missing key gives the default 1, and
    // so does any value other than 0.
    static bool On() {
        const engine::Preferences* store = Store();
        return !store || store->GetInt(kEffectsKey, 1) != 0;
    }
    // Flips what On() reports rather than the raw number: a stored 1 or a missing key becomes 0,
    // and 0 becomes 1. Without a store nothing is written, and On() goes on answering true.
    static void Toggle() {
        if (engine::Preferences* store = Store()) {
            store->SetInt(kEffectsKey, On() ? 0 : 1);
            // Saved on the spot, so the choice does not depend on a later save.
            store->Save();
        }
    }
    // Holds no state of its own; the glyph is worked out from the store each time, so it cannot
    // drift from what is saved.
    void Refresh() {
        if (auto* image = GetComponent<engine::ImageGraphic>()) image->picture = On() ? "IconSound" : "IconSoundOff";
    }

protected:
    void OnEnable() override { Refresh(); }
};

void EffectsButton(engine::Scene& scene, GameObject& parent, const Place& place) {
    engine::Button& button = kit::IconButton(scene, parent, "EffectsButton", "IconSound", place);
    EffectsIcon& icon = button.gameObject().AddComponent<EffectsIcon>();
    // Toggle is static and needs no icon, so the setting changes even if the icon component is
    // gone; only the redraw depends on the Ref.
    kit::OnClick(button, [ref = engine::Ref<EffectsIcon>(icon)] {
        EffectsIcon::Toggle();
        if (EffectsIcon* i = ref.get()) i->Refresh();
    });
}

// Music, effects and the settings page, side by side from `place`, 24 units apart.
void SoundSwitches(engine::Scene& scene, GameObject& parent, Place place, bool settings = true) {
    // One button's width plus the gap: 150 + 24 = 174 on the start screen, 130 + 24 = 154 in the
    // pause menu.
    const float step = place.size.x + 24;
    MusicButton(scene, parent, place);
    // A pivot in the right half means the row is anchored by its right edge, so it must grow to
    // the left to stay on screen. `place` is a private copy that keeps each shift, so the second
    // move below starts from the effects button, not from the first.
    place.position.x += place.pivot.x > 0.5f ? -step : step;
    EffectsButton(scene, parent, place);
    if (!settings) return;
    place.position.x += place.pivot.x > 0.5f ? -step : step;
    ShowsPage(kit::IconButton(scene, parent, "SettingsButton", "IconSettings", place), "Settings");
}

// A note under a buy button: why it cannot be bought, and a way to coins.
CoinNote& Note(engine::Scene& scene, GameObject& parent, const Place& place) {
    // Returns the note hidden. The caller links it to one or more Affordable components, which
    // show it when a purchase cannot be paid for.
    GameObject& object = kit::Node(scene, parent, "CoinNote", place);
    kit::Picture(object, "Panel", kit::colour::kCream, true).raycastTarget = true;
    CoinNote& note = object.AddComponent<CoinNote>();
    // The 290 taken off the width is the left margin 30, the button's 240 and its right margin 20.
    // In the store's 984-wide note the text gets 694 units and ends at 724, just where the button
    // begins; change one of these numbers and the others must follow.
    note.text = &kit::Label(scene, object, "NoteText", "", kit::kSmall, kit::colour::kInk,
                            {{0, 0.5f}, {30, 0}, {place.size.x - 290, 90}, {0, 0.5f}}, false);
    note.text->alignment = engine::Text::Align::Left;
    note.text->wrap = true;
    // The coin store opens over whatever is shown; a game without one shows the item store.
    engine::Button& getCoins = kit::TextButton(scene, object, "GetCoinsButton", "Get coins", kit::ButtonStyle::Buy,
                                               {{1, 0.5f}, {-20, 0}, {240, 90}, {1, 0.5f}});
    // This component only holds the fallback page. The click handler below decides whether it is
    // used, so it is not wired up through ShowsPage, which would open the item store on every tap.
    PageButton& fallback = getCoins.gameObject().AddComponent<PageButton>();
    fallback.page = "Store";
    // The payment object and its store button are looked up at the tap, so they may appear after
    // this note is built. Invoking that button's onClick runs the same handlers as a tap on it.
    kit::OnClick(getCoins, [ref = engine::Ref<PageButton>(fallback)] {
        if (PaymentCtrl* payments = PaymentCtrl::instance; payments && payments->storeBtn) {
            payments->storeBtn->onClick.Invoke();
        } else if (PageButton* page = ref.get()) {
            page->OnClick();
        }
    });
    // Hidden last, once the text and button are in place.
    object.SetActive(false);
    return note;
}

// What the shop sells, by item index: picture, name and what one purchase gives.
struct Ware {
    // The offer popup uses this field too; the other two appear only in the store.
    const char* picture;
    const char* name;
    // Wording only: the effect of an item is decided elsewhere, so the two must be kept in step by
    // hand.
    const char* gives;
};
// The position in this table is the item's number everywhere: the offer popup takes 0 and 1, the
// booster row on the play screen uses 2 to 6, and the shop's price list is read with the same
// index. Reordering the rows would put the wrong picture and name beside a price.
const Ware kWares[7] = {
    {"BoosterExtraTime", "Extra time", "+15 seconds"}, {"BoosterExtraMoves", "Extra moves", "+5 moves"},
    {"BoosterCut", "Cut", "Knock a piece off"},        {"BoosterFreeBombs", "Free bombs", "Six bombs appear"},
    {"BoosterSwitch", "Switch", "Swap without a match"}, {"BoosterShake", "Shake", "Shuffle the board"},
    {"BoosterFinger", "Finger", "Make a bomb"},
};

// The label's width leaves 116 units on the left for the coin, which ends at 14 + 88 = 102, and 20
// on the right. A plate 420 wide gives a label of 284.
engine::Text& CoinCounter(engine::Scene& scene, GameObject& parent, std::string name, const Place& place) {
    // The plate's name is put together before `name` is moved into the caption further down; after
    // that move the string's content can't be relied on.
    GameObject& plate = kit::Plate(scene, parent, name + "Plate", place);
    kit::Image(scene, plate, "Coin", "Coin", kit::colour::kGold, {{0, 0.5f}, {14, 0}, {88, 88}, {0, 0.5f}});
    engine::Text& label = kit::Caption(scene, plate, std::move(name), "0", kit::kBody,
                                       {{0, 0.5f}, {116, 0}, {place.size.x - 136, 80}, {0, 0.5f}});
    label.alignment = engine::Text::Align::Left;
    return label;
}

}  // namespace

// The page name and the back flag live in a PageButton on the button itself, and the handler reads
// them at the tap, so either can still be changed after this call.
void ShowsPage(engine::Button& button, std::string page, bool back) {
    PageButton& pageButton = button.gameObject().AddComponent<PageButton>();
    pageButton.page = std::move(page);
    pageButton.back = back;
    kit::OnClick(button, [ref = engine::Ref<PageButton>(pageButton)] {
        if (PageButton* b = ref.get()) b->OnClick();
    });
}

// The session is looked up at each tap, never captured, so a button may be built before a session
// exists. The action is kept for as long as the handler, so it must not capture references to a
// builder's local variables.
void CallsSession(engine::Button& button, std::function<void(SessionAssistant&)> action) {
    kit::OnClick(button, [action = std::move(action)] {
        if (SessionAssistant* session = SessionAssistant::main()) action(*session);
    });
}

// The row must be empty on entry. The loop takes the children in order and turns each index into a
// StarType, so an earlier child would become star 0 and push the real stars one type along.
void ScoreStars(engine::Scene& scene, GameObject& row, float size, float spacing, bool fromCurrentScore) {
    kit::Stars(scene, row, "Star", 3, size, spacing);
    for (size_t i = 0; i < row.children().size(); ++i) {
        ScoreStar& star = row.children()[i]->AddComponent<ScoreStar>();
        star.fullStar = "Star";
        star.emptyStar = "StarEmpty";
        star.starType = static_cast<StarType>(i);
        // True compares with the score of the level just played, as in the end popup; the level
        // popup passes false.
        star.fromCurrentScore = fromCurrentScore;
    }
}

void BuildStartScreen(engine::Scene& scene, GameObject& panel) {
    kit::Picture(kit::Fill(scene, panel, "Backdrop"), "MenuBackground", kit::colour::kNight).cover = true;
    kit::Image(scene, panel, "Logo", "Logo", kit::colour::kViolet, Top({0, -230}, {880, 480}));
    ShowsPage(kit::TextButton(scene, panel, "PlayButton", "Play", kit::ButtonStyle::Go, Centre({0, -120}, {620, 200})),
              "LevelList");
    ShowsPage(
        kit::TextButton(scene, panel, "StoreButton", "Store", kit::ButtonStyle::Buy, Centre({0, -360}, {620, 170})),
        "Store");
    // Anchored at the bottom right with pivot 1, so the row runs leftwards: music at x = -48,
    // effects at -222 and settings at -396.
    SoundSwitches(scene, panel, {{1, 0}, {-48, 48}, {150, 150}, {1, 0}});
}

void BuildShopScreen(engine::Scene& scene, GameObject& panel, Shop& shop) {
    kit::Picture(kit::Fill(scene, panel, "Backdrop"), "MenuBackground", kit::colour::kNight).cover = true;
    kit::Caption(scene, panel, "Title", "Store", kit::kTitle, Top({0, -60}, {700, 130}));
    // Goes back instead of naming a page, because the store can be opened from the start screen,
    // the level map, the offer popup and a coin note.
    ShowsPage(kit::IconButton(scene, panel, "BackButton", "IconBack", {{0, 1}, {48, -48}, {140, 140}, {0, 1}}), "",
              true);
    engine::Text& coins = CoinCounter(scene, panel, "CointIS", Top({0, -220}, {420, 110}));
    // Below the last row: shown by a press on an item the coins do not reach.
    CoinNote& note = Note(scene, panel, Bottom({0, 44}, {984, 108}));
    // Seven rows: picture, name and what it gives, the stock, and a buy button with the price.
    const float rowHeight = 180, top = -370;
    // The loop's limit has to match the size of kWares. Rows are 180 + 22 = 202 apart, so the last
    // starts at -370 - 6 * 202 = -1582 and ends at -1762. On a panel 1920 high that leaves 158
    // units, and the note below reaches up to 44 + 108 = 152.
    for (int i = 0; i < 7; ++i) {
        const Ware& ware = kWares[i];
        GameObject& row = kit::Plate(scene, panel, "Item_" + std::to_string(i),
                                     Top({0, top - static_cast<float>(i) * (rowHeight + 22)}, {984, rowHeight}));
        kit::Image(scene, row, "Icon", ware.picture, kit::colour::kViolet, {{0, 0.5f}, {24, 0}, {140, 140}, {0, 0.5f}});
        engine::Text& name =
            kit::Caption(scene, row, "Name", ware.name, kit::kBody, {{0, 0.5f}, {190, 26}, {420, 60}, {0, 0.5f}});
        name.alignment = engine::Text::Align::Left;
        engine::Text& gives = kit::Label(scene, row, "Gives", ware.gives, kit::kSmall, kit::colour::kCream,
                                         {{0, 0.5f}, {190, -34}, {420, 50}, {0, 0.5f}}, false);
        gives.alignment = engine::Text::Align::Left;
        engine::Text& stock = kit::Caption(scene, row, "ItemIS_" + std::to_string(i), "0", kit::kLarge,
                                           {{0, 0.5f}, {610, 0}, {110, 90}, {0, 0.5f}});
        // Only the caption uses this value, with 0 for an item the list does not hold. It is not
        // refreshed here if the price changes later; the purchase itself reads the price again.
        const int price =
            i < static_cast<int>(shop.NumberItem.size()) ? shop.NumberItem[static_cast<size_t>(i)].Price : 0;
        engine::Button& buy = kit::TextButton(scene, row, "BuyButton_" + std::to_string(i), std::to_string(price),
                                              kit::ButtonStyle::Buy, {{1, 0.5f}, {-24, 0}, {220, 120}, {1, 0.5f}});
        // Added after the button's own caption, so the caption is still the first child and
        // front() below moves the price, not the coin.
        kit::Image(scene, buy.gameObject(), "Coin", "Coin", kit::colour::kGold,
                   {{0, 0.5f}, {14, 3}, {56, 56}, {0, 0.5f}});
        // The price stands right of the coin.
        buy.gameObject().children().front()->GetComponent<engine::RectTransform>()->anchoredPosition.x = 26;
        // `owned` is left unset, unlike in the offer popup: here a press buys more whatever the
        // stock is.
        Affordable& cost = buy.gameObject().AddComponent<Affordable>();
        // Read through Shop::Main at the time of asking, so it follows the current price. at()
        // throws for an index past the end, so the list needs an entry for each of the seven rows
        // by then.
        cost.price = [i] { return Shop::Main ? Shop::Main->NumberItem.at(static_cast<size_t>(i)).Price : 0; };
        cost.action = [i] {
            if (Shop* s = Shop::Main) s->AddItem(i);
        };
        // All seven rows share the one note, since it has room only below the last of them.
        cost.note = &note;
        kit::OnClick(buy, [ref = engine::Ref<Affordable>(cost)] {
            if (Affordable* c = ref.get()) c->Press();
        });
        // Appended in row order, so that entry i belongs to item i. This holds only if the list
        // was empty before and the screen is built once for a shop.
        shop.ShowItemNumberIS.emplace_back(&stock);
    }
    shop.CointIS = &coins;
}

void BuildPauseMenu(engine::Scene& scene, GameObject& panel) {
    kit::Dim(panel);
    GameObject& card = kit::Card(scene, panel, "Card", "Paused", Centre({0, 0}, {820, 980}));
    ShowsPage(kit::TextButton(scene, card, "ResumeButton", "Resume", kit::ButtonStyle::Go, Top({0, -200}, {600, 170})),
              "Field");
    CallsSession(
        kit::TextButton(scene, card, "RestartButton", "Restart", kit::ButtonStyle::Neutral, Top({0, -400}, {600, 150})),
        [](SessionAssistant& s) { s.RestartLevel(); });
    CallsSession(kit::TextButton(scene, card, "QuitButton", "Map", kit::ButtonStyle::Leave, Top({0, -580}, {600, 150})),
                 [](SessionAssistant& s) { s.Quit(); });
    // Starts one step, 130 + 24 = 154, left of the middle, so the three switches stand at -154, 0
    // and 154.
    SoundSwitches(scene, card, Bottom({-154, 50}, {130, 130}));
}

// One popup serves both limits: `time` picks the item, the wording and the session call, and these
// have to agree. `price` is only printed, so it should equal the shop's price for that item, which
// is what the button checks.
void BuildOfferPopup(engine::Scene& scene, GameObject& panel, bool time, int price) {
    kit::Dim(panel);
    GameObject& card =
        kit::Card(scene, panel, "Card", time ? "Out of time" : "Out of moves", Centre({0, 0}, {860, 1140}));
    // Indexes into kWares and the shop's list: 0 is extra time, 1 is extra moves.
    const int item = time ? 0 : 1;
    const Ware& ware = kWares[item];
    kit::Image(scene, card, "Icon", ware.picture, kit::colour::kViolet, Top({0, -160}, {200, 200}));
    kit::Label(scene, card, "Offer", time ? "Keep playing with 15 more seconds?" : "Keep playing with 5 more moves?",
               kit::kBody, kit::colour::kInk, Top({0, -380}, {720, 120}), false)
        .wrap = true;
    // What it costs: one item from the stock, or, with none left, the store's price.
    GameObject& inStock = kit::Fill(scene, card, "InStock");
    // This mask and the one below watch the same item and differ only in the comparison, at least
    // against less than. Whatever the stock, exactly one of the two price lines applies.
    ItemMask& has = inStock.AddComponent<ItemMask>();
    has.itemID = item;
    has.mustBe = ItemMask::ComparisonOperator::EqualGreater;
    kit::Label(scene, inStock, "Price", "Uses one of your items", kit::kSmall, kit::colour::kInk,
               Top({0, -520}, {720, 50}), false);
    GameObject& noStock = kit::Fill(scene, card, "NoStock");
    ItemMask& none = noStock.AddComponent<ItemMask>();
    none.itemID = item;
    none.mustBe = ItemMask::ComparisonOperator::Less;
    kit::Label(scene, noStock, "Price", "None left: this buys 5 for " + std::to_string(price) + " coins", kit::kSmall,
               kit::colour::kInk, Top({-60, -520}, {560, 50}), false);
    ShowsPage(kit::IconButton(scene, noStock, "OfferStoreButton", "IconShop", Top({280, -490}, {100, 100})), "Store");
    engine::Button& accept =
        kit::TextButton(scene, card, time ? "ExtraTimeButton" : "ExtraMovesButton", time ? "+15 s" : "+5 moves",
                        kit::ButtonStyle::Go, Top({0, -610}, {560, 160}));
    // With none in stock the press buys a pack first, so the offer is taken in one tap;
    // without the coins for it the button is grey and a press says so.
    Affordable& cost = accept.gameObject().AddComponent<Affordable>();
    // A missing shop counts as owning nothing, and so does a stock of 0.
    cost.owned = [item] { return Shop::Main && Shop::Main->GetItem(item) > 0; };
    cost.price = [item] { return Shop::Main ? Shop::Main->NumberItem.at(static_cast<size_t>(item)).Price : 0; };
    cost.action = [item, time] {
        SessionAssistant* session = SessionAssistant::main();
        Shop* shop = Shop::Main;
        // Checked before anything is bought, so no coins go on a pack when there is no running
        // level to use it on.
        if (!session || !session->isPlaying() || !shop) return;
        // Stock has to exist before the session is asked for the extra time or moves. With 0 in
        // stock a pack is added first; with 3 this step is skipped and no coins are spent.
        if (shop->GetItem(item) <= 0) shop->AddItem(item);
        if (time)
            session->AddExtraTime();
        else
            session->AddExtraMoves();
    };
    cost.note = &Note(scene, card, Bottom({0, 24}, {800, 130}));
    kit::OnClick(accept, [ref = engine::Ref<Affordable>(cost)] {
        if (Affordable* c = ref.get()) c->Press();
    });
    CallsSession(kit::TextButton(scene, card, "ContinueButton", "No, thanks", kit::ButtonStyle::Grey,
                                 Top({0, -800}, {480, 130})),
                 [](SessionAssistant& s) { s.Continue(); });
}

// `dataFolder` is only displayed; passing another path does not change where progress is saved.
void BuildSettingsPopup(engine::Scene& scene, GameObject& panel, std::string dataFolder) {
    kit::Dim(panel);
    GameObject& card = kit::Card(scene, panel, "Card", "Settings", Centre({0, 0}, {900, 1120}));
    // The label is 80 units in from the left and its switch 80 in from the right. Both are 130
    // high, so giving them the same y lines them up.
    auto row = [&](const char* name, const char* label, float y) {
        engine::Text& text = kit::Label(scene, card, name, label, kit::kBody, kit::colour::kInk,
                                        {{0, 1}, {80, y}, {480, 130}, {0, 1}});
        text.alignment = engine::Text::Align::Left;
    };
    row("MusicLabel", "Music", -170);
    MusicButton(scene, card, {{1, 1}, {-80, -170}, {130, 130}, {1, 1}});
    row("EffectsLabel", "Sound effects", -330);
    EffectsButton(scene, card, {{1, 1}, {-80, -330}, {130, 130}, {1, 1}});
    engine::Text& hint = kit::Label(scene, card, "DebugHint",
                                    "Press F3 to show the debug overlay, and F3 again to hide it.", kit::kSmall,
                                    kit::colour::kInk, Top({0, -500}, {740, 100}), false);
    hint.wrap = true;
    kit::Label(scene, card, "DataTitle", "Your progress is saved in", kit::kSmall, kit::colour::kInk,
               Top({0, -630}, {740, 50}), false);
    // An empty argument means the caller has no special folder, so the platform's usual one is
    // looked up.
    if (dataFolder.empty()) dataFolder = engine::UserDataFolder("tessaroo").string();
    engine::Text& folder =
        kit::Label(scene, card, "DataFolder", std::move(dataFolder), kit::kSmall, kit::colour::kInk,
                   Top({0, -690}, {760, 130}));
    folder.wrap = true;
    // Goes back instead of to a fixed page, since both the start screen and the pause menu lead
    // here.
    ShowsPage(kit::TextButton(scene, card, "SettingsCloseButton", "Done", kit::ButtonStyle::Go,
                              Bottom({0, 60}, {420, 150})),
              "", true);
}

// `last` matters only after a win: it changes the title and drops the Next button, as no level
// follows. A lost level gets the same popup whether it is the last or not.
void BuildEndPopup(engine::Scene& scene, GameObject& panel, bool won, bool last) {
    kit::Dim(panel);
    const char* title = won ? (last ? "All done!" : "Level complete") : "Level failed";
    GameObject& card = kit::Card(scene, panel, "Card", title, Centre({0, 0}, {880, 1080}));
    ScoreStars(scene, kit::Node(scene, card, "Stars", Top({0, -190}, {600, 200})), 170, 20, true);
    kit::Label(scene, card, "ScoreTitle", "Score", kit::kSmall, kit::colour::kInk, Top({0, -420}, {600, 50}), false);
    kit::Label(scene, card, "Score", "0", kit::kLarge, kit::colour::kInk, Top({0, -470}, {600, 80}))
        .gameObject()
        .AddComponent<ScoreCounter>();
    kit::Label(scene, card, "BestTitle", "Best", kit::kSmall, kit::colour::kInk, Top({0, -570}, {600, 50}), false);
    kit::Label(scene, card, "BestScore", "0", kit::kBody, kit::colour::kInk, Top({0, -620}, {600, 64}))
        .gameObject()
        .AddComponent<BestScoreCounter>();
    // These two capture nothing, so both branches below can use them and the buttons can keep
    // copies after this function returns.
    auto restart = [](SessionAssistant& s) { s.RestartLevel(); };
    auto quit = [](SessionAssistant& s) { s.Quit(); };
    // With a next level to go to, Next takes the large place and the other two share the row
    // below: each is 270 wide and centred 150 from the middle, which leaves a gap of 30.
    if (won && !last) {
        CallsSession(
            kit::TextButton(scene, card, "NextButton", "Next", kit::ButtonStyle::Go, Bottom({0, 230}, {560, 170})),
            [](SessionAssistant& s) { s.PlayNextLevel(); });
        CallsSession(kit::TextButton(scene, card, "QuitButton", "Map", kit::ButtonStyle::Neutral,
                                     Bottom({-150, 60}, {270, 130})),
                     quit);
        CallsSession(kit::TextButton(scene, card, "RestartButton", "Retry", kit::ButtonStyle::Neutral,
                                     Bottom({150, 60}, {270, 130})),
                     restart);
    } else {
        // With no next level to offer, replaying takes the large place instead.
        CallsSession(kit::TextButton(scene, card, "RestartButton", won ? "Play again" : "Retry", kit::ButtonStyle::Go,
                                     Bottom({0, 230}, {560, 170})),
                     restart);
        CallsSession(
            kit::TextButton(scene, card, "QuitButton", "Map", kit::ButtonStyle::Neutral, Bottom({0, 60}, {320, 130})),
            quit);
    }
}

void BuildBoosterPage(engine::Scene& scene, GameObject& panel, std::string hint) {
    // The panel gets its RectTransform here, so the caller passes an object without one.
    panel.AddComponent<engine::RectTransform>().Stretch();
    // Over the booster row, which waits while a booster is at work.
    GameObject& plate = kit::Node(scene, panel, "Hint", Bottom({0, 48}, {984, 200}));
    // Same place and size as the play screen's booster plate, so it covers the buttons exactly; as
    // a raycast target it takes the presses that would otherwise reach them.
    kit::Picture(plate, "Panel", kit::colour::kCream, true).raycastTarget = true;
    // The hint ends at 40 + 680 = 720 and the Cancel button begins at 984 - 24 - 230 = 730, so a
    // longer hint must wrap, not widen.
    kit::Label(scene, plate, "HintText", std::move(hint), kit::kBody, kit::colour::kInk,
               {{0, 0.5f}, {40, 0}, {680, 170}, {0, 0.5f}}, false)
        .wrap = true;
    ShowsPage(kit::TextButton(scene, plate, "CancelButton", "Cancel", kit::ButtonStyle::Grey,
                              {{1, 0.5f}, {-24, 0}, {230, 130}, {1, 0.5f}}),
              "Field");
}
