#include "content/StoreContent.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "content/UiKit.hpp"
#include "menus/Shop.hpp"
#include "payments/CustomScroll.hpp"
#include "payments/DurideCreditCard.hpp"
#include "payments/PaymentCtrl.hpp"
#include "payments/PaymentCtrlCredit.hpp"
#include "payments/TimePicker.hpp"
#include "payments/WaitingAnimation.hpp"
#include "platform/Component.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/Ref.hpp"
#include "platform/Scene.hpp"
#include "platform/Time.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/LayoutGroup.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Tween.hpp"

using engine::Button;
using engine::Color;
using engine::GameObject;
using engine::Text;
using engine::Vector2;
using kit::Bottom;
using kit::Centre;
using kit::Place;
using kit::Top;

std::vector<CoinPack> DefaultCoinPacks() { return {{1, 100}, {3, 330}, {5, 600}, {10, 1300}, {20, 2800}, {50, 7500}}; }

namespace {

// Above the pages' canvas: the payment screens cover whatever page is showing.
constexpr int kPaymentSortingOrder = 10;
constexpr size_t kMostPacks = 6;
// The wheels' rows: the controllers step the content by this much per entry.
constexpr float kWheelRow = 140;

const Color kFieldFrame{0.80f, 0.74f, 0.90f, 1};  // a soft lilac rim on cream
const Color kFieldWell{1, 1, 1, 1};
const Color kBand{0.486f, 0.302f, 0.851f, 0.22f};  // the violet of neutral buttons, faint

// A popup of the payment screens grows in as the menus' popups do (0.8 past 1
// in 0.3 s, the backdrop fading in over 0.2 s), on real time: the store is
// opened from menus where the game stands still. The controllers hide them
// at once, so there is no hide clip.
class PopIn : public engine::Component {
public:
    engine::Ref<GameObject> card;

protected:
    void OnEnable() override {
        elapsed_ = 0;
        running_ = true;
        Pose();
    }
    void OnUpdate() override {
        if (!running_) return;
        elapsed_ += std::min(time().unscaledDeltaTime(), time().maximumDeltaTime());
        Pose();
    }

private:
    void Pose() {
        const float grow = std::min(1.0f, elapsed_ / 0.3f), fade = std::min(1.0f, elapsed_ / 0.2f);
        running_ = grow < 1;
        if (GameObject* c = card.get()) {
            const float s = 0.8f + 0.2f * engine::Evaluate(engine::Ease::OutBack, grow);
            c->transform().SetLocalScale({s, s, 1});
        }
        if (auto* dim = GetComponent<engine::ImageGraphic>()) dim->color.a = kit::colour::kDim.a * fade;
    }

    float elapsed_ = 0;
    bool running_ = false;
};

// How a text field shows: its text with a caret while it has the keyboard,
// and a violet rim then, so the player sees where typing goes.
class FieldLook : public engine::Component {
public:
    engine::Ref<engine::InputField> field;
    engine::Ref<Text> label;
    engine::Ref<engine::ImageGraphic> rim;
    // Shown as one star a character (the security code), so no one looking on reads it.
    bool masked = false;

protected:
    void OnLateUpdate() override {
        const engine::InputField* f = field.get();
        if (!f) return;
        const bool editing = f->isFocused();
        if (Text* t = label.get()) {
            std::string shown = masked ? Stars(f->text().substr(0, f->caretPosition())) : f->text();
            const size_t caret = masked ? shown.size() : f->caretPosition();
            if (masked) shown += Stars(f->text().substr(f->caretPosition()));
            if (editing) shown.insert(caret, "|");
            if (t->text != shown) t->text = std::move(shown);
        }
        if (engine::ImageGraphic* r = rim.get()) r->color = editing ? kit::colour::kViolet : kFieldFrame;
    }

private:
    // One star for each UTF-8 character: every byte that does not continue one.
    static std::string Stars(std::string_view utf8) {
        std::string out;
        for (const char c : utf8)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) out += '*';
        return out;
    }
};

engine::RectTransform& RectOf(GameObject& object) { return *object.GetComponent<engine::RectTransform>(); }

Text& LabelOf(Button& button) { return *button.gameObject().children().front()->GetComponent<Text>(); }

// A full-screen layer: hidden, dimmed behind, and taking every press that
// misses its card, so nothing on the page below reacts.
GameObject& Overlay(engine::Scene& scene, GameObject& root, std::string name) {
    GameObject& overlay = scene.CreateObject(std::move(name), &root);
    overlay.SetActive(false);
    kit::Dim(overlay);
    return overlay;
}

// A cream card with its ribbon on an overlay, growing in as the overlay shows.
GameObject& PopupCard(engine::Scene& scene, GameObject& overlay, std::string title, Vector2 size) {
    GameObject& card = kit::Card(scene, overlay, "Card", std::move(title), Centre({0, 0}, size));
    overlay.AddComponent<PopIn>().card = &card;
    return card;
}

// A round close button in the card's top-right corner, the ribbon narrowed to keep clear of it.
Button& CornerClose(engine::Scene& scene, GameObject& card, std::string name) {
    for (GameObject* child : card.children())
        if (child->name() == "Ribbon") {
            const float width = RectOf(card).sizeDelta.x;
            RectOf(*child).sizeDelta.x = width - 2 * 170;
            RectOf(*child->children().front()).sizeDelta.x = width - 2 * 190;
        }
    return kit::IconButton(scene, card, std::move(name), "IconClose", {{1, 1}, {-22, -22}, {118, 118}, {1, 1}});
}

Text& Sentence(engine::Scene& scene, GameObject& parent, std::string name, std::string text, float size,
               const Place& place) {
    Text& label = kit::Label(scene, parent, std::move(name), std::move(text), size, kit::colour::kInk, place, false);
    label.wrap = true;
    return label;
}

// A coin and a number beside it, left-aligned from the rectangle's left edge.
Text& CoinAmount(engine::Scene& scene, GameObject& parent, std::string name, const Place& place, float fontSize,
                 Color colour) {
    GameObject& row = kit::Node(scene, parent, name + "Row", place);
    const float coin = place.size.y;
    kit::Image(scene, row, "Coin", "Coin", kit::colour::kGold, {{0, 0.5f}, {0, 0}, {coin, coin}, {0, 0.5f}});
    Text& label = kit::Label(scene, row, std::move(name), "0", fontSize, colour,
                             {{0, 0.5f}, {coin + 14, 0}, {place.size.x - coin - 14, place.size.y}, {0, 0.5f}});
    label.alignment = Text::Align::Left;
    return label;
}

// A heap of coins that grows with the pack: one coin for the smallest, a
// pyramid of up to six for the largest. Rows rise from the bottom, each one
// coin shorter and set half a coin in.
void CoinPile(engine::Scene& scene, GameObject& parent, int coins, const Place& place) {
    GameObject& pile = kit::Node(scene, parent, "Pile", place);
    coins = std::clamp(coins, 1, 6);
    const float size = coins == 1 ? place.size.y : place.size.y * 0.62f;
    const float step = size * 0.72f, rise = size * 0.42f;
    int bottom = 1;
    while (bottom * (bottom + 1) / 2 < coins) ++bottom;
    int placed = 0;
    for (int row = 0; placed < coins; ++row) {
        const int inRow = std::min(bottom - row, coins - placed);
        for (int i = 0; i < inRow; ++i, ++placed) {
            const float x = (static_cast<float>(i) - static_cast<float>(inRow - 1) / 2) * step;
            kit::Image(scene, pile, "Coin" + std::to_string(placed), "Coin", kit::colour::kGold,
                       {{0.5f, 0}, {x, static_cast<float>(row) * rise}, {size, size}, {0.5f, 0}});
        }
    }
}

struct PackLinks {
    CoinPack pack;
    Button* buy = nullptr;
    Text* price = nullptr;
    Text* coins = nullptr;
};

struct CoinStoreLinks {
    GameObject* store = nullptr;
    Text* balance = nullptr;
    Button* close = nullptr;
    std::vector<PackLinks> packs;
};

// The packs the options give, less those that cannot be sold (logged).
std::vector<CoinPack> SellablePacks(const std::vector<CoinPack>& packs) {
    std::vector<CoinPack> out;
    for (size_t i = 0; i < packs.size(); ++i) {
        const CoinPack& p = packs[i];
        const std::string which = "coin pack " + std::to_string(i + 1) + " ($" + std::to_string(p.dollars) + " for " +
                                  std::to_string(p.coins) + " coins)";
        if (p.dollars <= 0 || p.coins <= 0) {
            engine::Log::Error("CoinStore", which + " is left out: its price and its coins must both be above 0");
        } else if (out.size() == kMostPacks) {
            engine::Log::Error(
                "CoinStore", which + " is left out: the store shows at most " + std::to_string(kMostPacks) + " packs");
        } else {
            out.push_back(p);
        }
    }
    return out;
}

CoinStoreLinks BuildStorePanel(engine::Scene& scene, GameObject& root, const CoinStoreOptions& options) {
    CoinStoreLinks links;
    const std::vector<CoinPack> packs = SellablePacks(options.packs);
    GameObject& overlay = Overlay(scene, root, "CoinStore");
    links.store = &overlay;

    const float tileW = 420, tileH = 380, gap = 28;
    const size_t rows = std::max<size_t>(1, (packs.size() + 1) / 2);
    const float gridH = static_cast<float>(rows) * (tileH + gap) + gap;
    const float cardH = 300 + gridH + (options.sandbox ? 150 : 90);
    GameObject& card = PopupCard(scene, overlay, "Coins", {984, cardH});
    links.close = &CornerClose(scene, card, "CoinStoreClose");

    GameObject& plate = kit::Plate(scene, card, "BalancePlate", Top({0, -140}, {420, 110}));
    links.balance = &CoinAmount(scene, plate, "CoinStoreBalance", {{0, 0.5f}, {22, 0}, {380, 86}, {0, 0.5f}},
                                kit::kBody, kit::colour::kWhite);
    links.balance->shadow = kit::colour::kShadow;

    // Bigger packs get bigger heaps: rank the packs by their coins.
    std::vector<int> rank(packs.size(), 0);
    for (size_t i = 0; i < packs.size(); ++i)
        for (size_t j = 0; j < packs.size(); ++j) rank[i] += packs[j].coins < packs[i].coins ? 1 : 0;

    GameObject& grid = kit::Node(scene, card, "Packs", Top({0, -280}, {2 * tileW + 3 * gap, gridH}));
    for (size_t i = 0; i < packs.size(); ++i) {
        const std::string n = std::to_string(i);
        const float x = gap + static_cast<float>(i % 2) * (tileW + gap);
        const float y = -gap - static_cast<float>(i / 2) * (tileH + gap);
        GameObject& tile = kit::Node(scene, grid, "Pack_" + n, {{0, 1}, {x, y}, {tileW, tileH}, {0, 1}});
        kit::Picture(tile, "Panel", kit::colour::kCream, true).raycastTarget = true;
        GameObject& ribbon = kit::Node(scene, tile, "Ribbon", Top({0, 14}, {360, 96}));
        kit::Picture(ribbon, "PanelHeader", kit::colour::kViolet, true);
        PackLinks pack{packs[i]};
        pack.coins = &kit::Caption(scene, ribbon, "PackCoins_" + n, std::to_string(packs[i].coins), kit::kBody,
                                   Centre({0, 4}, {300, 80}));
        CoinPile(scene, tile, rank[i] + 1, Top({0, -100}, {300, 120}));
        pack.buy = &kit::TextButton(scene, tile, "PackBuy_" + n, "$" + std::to_string(packs[i].dollars),
                                    kit::ButtonStyle::Buy, Bottom({0, 26}, {300, 104}));
        pack.price = &LabelOf(*pack.buy);
        links.packs.push_back(pack);
    }
    if (options.sandbox)
        kit::Label(scene, card, "SandboxNote", "Sandbox: no real money is taken", kit::kSmall, kit::colour::kInk,
                   Bottom({0, 80}, {880, 50}), false);
    return links;
}

struct PurchaseLinks {
    GameObject* panel = nullptr;
    Text *price = nullptr, *coins = nullptr, *after = nullptr;
    Button *pay = nullptr, *card = nullptr, *close = nullptr;
};

PurchaseLinks BuildPurchasePanel(engine::Scene& scene, GameObject& root) {
    PurchaseLinks links;
    GameObject& overlay = Overlay(scene, root, "PurchasePanel");
    links.panel = &overlay;
    GameObject& card = PopupCard(scene, overlay, "Buy coins", {880, 1160});
    links.close = &CornerClose(scene, card, "PurchaseClose");
    CoinPile(scene, card, 6, Top({0, -150}, {340, 190}));

    // Three lines, what on the left and how much on the right.
    const float left = 80, top = -400, line = 104;
    auto what = [&](const char* name, const char* text, int row) {
        Text& label = kit::Label(scene, card, name, text, kit::kBody, kit::colour::kInk,
                                 {{0, 1}, {left, top - line * static_cast<float>(row)}, {400, 80}, {0, 1}}, false);
        label.alignment = Text::Align::Left;
    };
    auto amount = [&](const char* name, int row) -> Text& {
        Text& value =
            CoinAmount(scene, card, name, {{0, 1}, {470, top - line * static_cast<float>(row)}, {330, 80}, {0, 1}},
                       kit::kLarge, kit::colour::kInk);
        return value;
    };
    what("YouGetWord", "You get", 0);
    links.coins = &amount("PurchaseCoins", 0);
    what("PriceWord", "Price", 1);
    // In line with the numbers after the coins above and below it.
    links.price = &kit::Label(scene, card, "PurchasePrice", "$0", kit::kLarge, kit::colour::kInk,
                              {{0, 1}, {470 + 80 + 14, top - line}, {236, 80}, {0, 1}});
    links.price->alignment = Text::Align::Left;
    what("AfterWord", "Balance after", 2);
    links.after = &amount("PurchaseBalanceAfter", 2);
    // A rule between the lines and the buttons.
    kit::Image(scene, card, "Rule", "", kFieldFrame, Top({0, -716}, {720, 4})).tintPicture = true;

    links.pay = &kit::TextButton(scene, card, "PayOnlineButton", "Pay online", kit::ButtonStyle::Buy,
                                 Bottom({0, 240}, {620, 160}));
    links.card = &kit::TextButton(scene, card, "PayByCardButton", "Pay by card", kit::ButtonStyle::Neutral,
                                  Bottom({0, 90}, {620, 130}));
    return links;
}

// A labelled text field of the card form: the field on the capsule's first
// child (where the form's code looks for it), its label above.
GameObject& CardField(engine::Scene& scene, GameObject& card, std::string name, std::string label, float y,
                      int characterLimit, bool masked = false) {
    GameObject& capsule = kit::Node(scene, card, std::move(name), Top({0, y}, {800, 160}));
    GameObject& field = kit::Node(scene, capsule, "Field", Bottom({0, 0}, {800, 104}));
    engine::ImageGraphic& rim = kit::Picture(field, "", kFieldFrame);
    rim.tintPicture = true;
    rim.raycastTarget = true;
    RectOf(field).clipsChildren = true;
    kit::Picture(kit::Fill(scene, field, "Well", 4), "", kFieldWell).tintPicture = true;
    Text& text = kit::Label(scene, field, capsule.name() + "Text", "", kit::kBody, kit::colour::kInk,
                            {{0, 0.5f}, {28, 0}, {744, 80}, {0, 0.5f}}, false);
    text.alignment = Text::Align::Left;
    auto& input = field.AddComponent<engine::InputField>();
    input.characterLimit = characterLimit;
    input.targetGraphic = &rim;
    FieldLook& look = field.AddComponent<FieldLook>();
    look.field = &input;
    look.label = &text;
    look.rim = &rim;
    look.masked = masked;
    Text& caption = kit::Label(scene, capsule, "Label", std::move(label), kit::kSmall, kit::colour::kInk,
                               {{0, 1}, {8, 0}, {780, 46}, {0, 1}});
    caption.alignment = Text::Align::Left;
    return capsule;
}

struct Wheel {
    GameObject* object = nullptr;
    engine::RectTransform* content = nullptr;
    Text* entry = nullptr;
};

// A wheel of the expiry picker: three rows seen, the middle one chosen. Its
// content holds a spacer, the entry template and a spacer, so the first and
// the last entry can both stand in the middle row.
Wheel WheelOf(engine::Scene& scene, GameObject& parent, std::string name, const Place& place) {
    Wheel wheel;
    GameObject& view = kit::Node(scene, parent, std::move(name), place);
    // Invisible, but it takes the drags.
    engine::ImageGraphic& face = kit::Picture(view, "", Color(1, 1, 1, 0));
    face.raycastTarget = true;
    RectOf(view).clipsChildren = true;
    GameObject& content = scene.CreateObject("Content", &view);
    auto& rect = content.AddComponent<engine::RectTransform>();
    rect.SetAnchors({0, 1}, {1, 1});
    rect.pivot = {0.5f, 1};
    rect.sizeDelta = {0, 3 * kWheelRow};
    auto& column = content.AddComponent<engine::VerticalLayoutGroup>();
    column.fitHeight = true;
    column.controlChildSize = true;
    kit::Node(scene, content, "SpacerTop", {{0, 1}, {0, 0}, {place.size.x, kWheelRow}, {0, 1}});
    wheel.entry = &kit::Label(scene, content, "Entry", "00", kit::kLarge, Color(0, 0, 0, 0.5f),
                              {{0, 1}, {0, 0}, {place.size.x, kWheelRow}, {0, 1}});
    kit::Node(scene, content, "SpacerBottom", {{0, 1}, {0, 0}, {place.size.x, kWheelRow}, {0, 1}});
    column.Rebuild();
    wheel.object = &view;
    wheel.content = &rect;
    return wheel;
}

struct PickerLinks {
    GameObject* picker = nullptr;
    Wheel month, year;
    Button *done = nullptr, *backdrop = nullptr;
};

PickerLinks BuildPicker(engine::Scene& scene, GameObject& parent) {
    PickerLinks links;
    GameObject& picker = scene.CreateObject("ExpiryPicker", &parent);
    picker.SetActive(false);
    picker.AddComponent<engine::RectTransform>().Stretch();
    // A tap beside the card closes the picker, as its button does. A lighter
    // dim: the form's own backdrop is already behind it.
    GameObject& backdrop = kit::Node(scene, picker, "PickerBackdrop", Centre({0, 0}, {2160, 3840}));
    engine::ImageGraphic& shade = kit::Picture(backdrop, "", Color(0, 0, 0, 0.3f));
    shade.tintPicture = true;
    shade.raycastTarget = true;
    links.backdrop = &backdrop.AddComponent<Button>();

    GameObject& card = kit::Card(scene, picker, "Card", "Expiry date", Centre({0, 0}, {760, 860}));
    picker.AddComponent<PopIn>().card = &card;
    const float wheelsTop = -210, wheelW = 280, wheelX = 150;
    kit::Label(scene, card, "MonthWord", "Month", kit::kSmall, kit::colour::kInk, Top({-wheelX, -150}, {wheelW, 46}),
               false);
    kit::Label(scene, card, "YearWord", "Year", kit::kSmall, kit::colour::kInk, Top({wheelX, -150}, {wheelW, 46}),
               false);
    for (float x : {-wheelX, wheelX})
        kit::Picture(kit::Node(scene, card, "Well", Top({x, wheelsTop}, {wheelW, 3 * kWheelRow})), "", kFieldWell)
            .tintPicture = true;
    // The band over the middle row marks the choice; the wheels' numbers pass over it.
    kit::Picture(
        kit::Node(scene, card, "Band", Top({0, wheelsTop - kWheelRow}, {2 * (wheelX + wheelW / 2) + 20, kWheelRow})),
        "", kBand)
        .tintPicture = true;
    links.month = WheelOf(scene, card, "MonthWheel", Top({-wheelX, wheelsTop}, {wheelW, 3 * kWheelRow}));
    links.year = WheelOf(scene, card, "YearWheel", Top({wheelX, wheelsTop}, {wheelW, 3 * kWheelRow}));
    // Not "btn_close": a release over an object of that name closes the payment page.
    links.done = &kit::TextButton(scene, card, "PickerDone", "Done", kit::ButtonStyle::Go, Bottom({0, 70}, {420, 130}));
    links.picker = &picker;
    return links;
}

struct CardFormLinks {
    GameObject* panel = nullptr;
    GameObject *firstName = nullptr, *lastName = nullptr, *number = nullptr, *expiry = nullptr, *cvc = nullptr,
               *email = nullptr;
    Button *pay = nullptr, *unused = nullptr, *expiryButton = nullptr, *close = nullptr;
    PickerLinks picker;
};

CardFormLinks BuildCardForm(engine::Scene& scene, GameObject& root, bool sandbox) {
    CardFormLinks links;
    GameObject& overlay = Overlay(scene, root, "CardForm");
    links.panel = &overlay;
    GameObject& card = PopupCard(scene, overlay, "Pay by card", {984, 1720});
    links.close = &CornerClose(scene, card, "CardFormClose");

    const float first = -140, step = 176;
    auto at = [&](int row) { return first - step * static_cast<float>(row); };
    links.firstName = &CardField(scene, card, "FirstName", "First name", at(0), 60);
    links.lastName = &CardField(scene, card, "LastName", "Last name", at(1), 60);
    links.number = &CardField(scene, card, "CardNumber", "Card number", at(2), 23);
    links.expiry = &CardField(scene, card, "Expiry", "Expiry date (MM/YY)", at(3), 5);
    links.cvc = &CardField(scene, card, "SecurityCode", "Security code", at(4), 4, true);
    links.email = &CardField(scene, card, "Email", "Email", at(5), 100);

    // The expiry is chosen on the picker, not typed: a tap anywhere on the
    // field opens it, and the field itself never takes the keyboard.
    GameObject& field = *links.expiry->children().front();
    auto* input = field.GetComponent<engine::InputField>();
    input->interactable = false;
    input->looks.disabled = input->looks.normal;
    GameObject& opener = kit::Node(scene, *links.expiry, "ExpiryButton", Bottom({0, 0}, {800, 104}));
    kit::Picture(opener, "", Color(1, 1, 1, 0)).raycastTarget = true;
    links.expiryButton = &opener.AddComponent<Button>();
    kit::Label(scene, opener, "Chevron", "\u25BC", kit::kSmall, kit::colour::kViolet,
               {{1, 0.5f}, {-30, 0}, {60, 60}, {1, 0.5f}});

    Sentence(scene, card, "CardFormNote", "Your card details go only to our payment service.", kit::kSmall,
             Top({0, at(6) - 10}, {800, 90}));
    links.pay = &kit::TextButton(scene, card, "PayCardButton", "Pay now", kit::ButtonStyle::Buy,
                                 Bottom({0, sandbox ? 150 : 100}, {620, 160}));
    // The form carries a second pay button that nothing wires; kept hidden so
    // the player never meets a button that does nothing.
    Button& unused =
        kit::TextButton(scene, card, "CardFormSpare", "Pay", kit::ButtonStyle::Grey, Bottom({0, 80}, {10, 10}));
    unused.gameObject().SetActive(false);
    links.unused = &unused;
    if (sandbox)
        kit::Label(scene, card, "SandboxNote", "Sandbox: no real money is taken", kit::kSmall, kit::colour::kInk,
                   Bottom({0, 84}, {880, 50}), false);
    links.picker = BuildPicker(scene, overlay);
    return links;
}

struct SharedPanels {
    GameObject *waiting = nullptr, *page = nullptr, *failed = nullptr;
    Text* waitingLabel = nullptr;
    Button *pageClose = nullptr, *failedClose = nullptr, *contact = nullptr;
};

SharedPanels BuildSharedPanels(engine::Scene& scene, GameObject& root) {
    SharedPanels links;

    // While the payment page is open in its own window.
    GameObject& page = Overlay(scene, root, "PaymentPage");
    links.page = &page;
    GameObject& pageCard = PopupCard(scene, page, "Payment", {880, 900});
    CoinPile(scene, pageCard, 3, Top({0, -160}, {260, 150}));
    Sentence(scene, pageCard, "PaymentPageText", "Finish paying in the payment window.", kit::kBody,
             Top({0, -350}, {740, 120}));
    Sentence(scene, pageCard, "PaymentPageHint", "Then tap Done and we'll check your payment.", kit::kSmall,
             Top({0, -480}, {700, 100}));
    links.pageClose =
        &kit::TextButton(scene, pageCard, "btn_close", "Done", kit::ButtonStyle::Go, Bottom({0, 70}, {520, 160}));

    GameObject& failed = Overlay(scene, root, "PaymentFailed");
    links.failed = &failed;
    GameObject& failedCard = PopupCard(scene, failed, "Payment failed", {880, 960});
    Sentence(scene, failedCard, "PaymentFailedText", "We couldn't complete your payment. No coins were added.",
             kit::kBody, Top({0, -190}, {740, 170}));
    Sentence(scene, failedCard, "PaymentFailedHint", "Please try again. If it keeps happening, contact us.",
             kit::kSmall, Top({0, -400}, {700, 100}));
    links.contact = &kit::TextButton(scene, failedCard, "ContactUsButton", "Contact us", kit::ButtonStyle::Neutral,
                                     Bottom({0, 240}, {560, 140}));
    links.failedClose = &kit::TextButton(scene, failedCard, "PaymentFailedClose", "OK", kit::ButtonStyle::Go,
                                         Bottom({0, 70}, {560, 140}));

    // Over everything but a failure, while the service is asked.
    GameObject& waiting = Overlay(scene, root, "Waiting");
    links.waiting = &waiting;
    GameObject& waitingCard = kit::Node(scene, waiting, "Card", Centre({0, 0}, {600, 240}));
    kit::Picture(waitingCard, "Panel", kit::colour::kCream, true).raycastTarget = true;
    waiting.AddComponent<PopIn>().card = &waitingCard;
    links.waitingLabel = &kit::Label(scene, waitingCard, "WaitingLabel", "Please wait", kit::kLarge, kit::colour::kInk,
                                     Centre({0, 0}, {520, 100}));

    return links;
}

GameObject* ChildNamed(GameObject& parent, std::string_view name) {
    for (GameObject* child : parent.children())
        if (child->name() == name) return child;
    return nullptr;
}

GameObject* StoreScreen(engine::Scene& scene) {
    for (GameObject* root : scene.roots())
        if (root->name() == "UI") return ChildNamed(*root, "ShopScreen");
    return nullptr;
}

// On the Store screen: a "Coins" button right of the balance, and the balance
// itself, which opens the coin store as that button does.
Button* AddStoreEntrances(engine::Scene& scene) {
    GameObject* screen = StoreScreen(scene);
    if (!screen) {
        engine::Log::Warning("CoinStore",
                             "no Store screen (\"ShopScreen\" under \"UI\"): the coin store has no button");
        return nullptr;
    }
    Button& open = kit::TextButton(scene, *screen, "CoinStoreButton", "Coins", kit::ButtonStyle::Buy,
                                   {{1, 1}, {-48, -220}, {250, 110}, {1, 1}});
    kit::Image(scene, open.gameObject(), "Coin", "Coin", kit::colour::kGold, {{0, 0.5f}, {16, 3}, {64, 64}, {0, 0.5f}});
    RectOf(*open.gameObject().children().front()).anchoredPosition.x = 30;
    if (GameObject* counter = ChildNamed(*screen, "CointISPlate")) {
        Button& tap = counter->AddComponent<Button>();
        kit::OnClick(tap, [ref = engine::Ref<Button>(open)] {
            if (Button* b = ref.get()) b->Click();
        });
    }
    return &open;
}

// The web payment controller: the store's packs, its panels and the overlays it opens.
PaymentCtrl& AddPaymentCtrl(GameObject& controllers, const CoinStoreLinks& store, const PurchaseLinks& purchase,
                            const SharedPanels& shared, Button* storeButton) {
    PaymentCtrl& web = controllers.AddComponent<PaymentCtrl>();
    // The overlays lie over the pages: the back key closes them, not the page below.
    if (Shop* shop = Shop::Main)
        shop->backKeyTaken = [ctrl = engine::Ref<PaymentCtrl>(web)] {
            const PaymentCtrl* c = ctrl.get();
            return c && c->OwnsBackKey();
        };
    for (const PackLinks& p : store.packs) {
        PaymentCtrl::PayCapsule capsule;
        capsule.payBtn = p.buy;
        capsule.dollarAmount = p.pack.dollars;
        capsule.coinAmount = p.pack.coins;
        capsule.dollarTxt = p.price;
        capsule.coinTxt = p.coins;
        web.payCapsuleArray.push_back(capsule);
    }
    web.storeObj = store.store;
    web.storeBtn = storeButton;
    web.storeCloseBtn = store.close;
    web.playerCoinTxt_deposit = store.balance;
    web.payPanelObj = purchase.panel;
    web.depositTxt = purchase.price;
    web.depositCoinTxt = purchase.coins;
    web.finalCoinTxt = purchase.after;
    web.payButton_final = purchase.pay;
    web.finalCloseBtn = purchase.close;
    web.waitingObj = shared.waiting;
    web.paymentPanel = shared.page;
    web.closeBtn = shared.pageClose;
    web.depositFailObj = shared.failed;
    web.depositFailCloseBtn = shared.failedClose;
    web.contactUsBtn = shared.contact;
    return web;
}

void AddCreditCtrl(GameObject& controllers, const PurchaseLinks& purchase, const CardFormLinks& form) {
    PaymentCtrlCredit& credit = controllers.AddComponent<PaymentCtrlCredit>();
    credit.payButton_openCredit = purchase.card;
    credit.payButton_Credit = form.pay;
    credit.creditCardPanel = form.panel;
    credit.finalCloseBtn_credit = form.close;
}

// The card form's fields and its expiry picker with its two wheels.
void AddCardFormParts(const CardFormLinks& form) {
    auto capsule = [](GameObject* object) -> DurideCreditCardCapsule* {
        return &object->AddComponent<DurideCreditCardCapsule>();
    };
    DurideCreditCard& cardForm = form.panel->AddComponent<DurideCreditCard>();
    cardForm.capsule_firstName = capsule(form.firstName);
    cardForm.capsule_lastName = capsule(form.lastName);
    cardForm.capsule_cardNum = capsule(form.number);
    cardForm.capsule_yearMonth = capsule(form.expiry);
    cardForm.capsule_cvc = capsule(form.cvc);
    cardForm.capsule_email = capsule(form.email);
    cardForm.btn_pay = form.unused;
    cardForm.btn_timePicker = form.expiryButton;

    auto wheel = [](const Wheel& w) -> CustomScroll* {
        CustomScroll& scroll = w.object->AddComponent<CustomScroll>();
        scroll.content = w.content;
        scroll.horizontal = false;
        scroll.vertical = true;
        scroll.labelTemplate = w.entry;
        return &scroll;
    };
    TimePicker& picker = form.picker.picker->AddComponent<TimePicker>();
    picker.scroll_month = wheel(form.picker.month);
    picker.scroll_year = wheel(form.picker.year);
    picker.btn_close = form.picker.done;
    picker.btn_bg = form.picker.backdrop;
    cardForm.timePicker = &picker;
}

}  // namespace

void BuildCoinStore(engine::Scene& scene, const CoinStoreOptions& options) {
    // Every link is in place before the controllers' creation hooks read them.
    scene.BeginCreation();
    GameObject& root = scene.CreateObject("PaymentUI");
    root.AddComponent<engine::Canvas>().sortingOrder = kPaymentSortingOrder;

    const CoinStoreLinks store = BuildStorePanel(scene, root, options);
    const PurchaseLinks purchase = BuildPurchasePanel(scene, root);
    const CardFormLinks form = BuildCardForm(scene, root, options.sandbox);
    const SharedPanels shared = BuildSharedPanels(scene, root);
    Button* storeButton = AddStoreEntrances(scene);

    GameObject& controllers = scene.CreateObject("PaymentCtrl");
    AddPaymentCtrl(controllers, store, purchase, shared, storeButton);
    AddCreditCtrl(controllers, purchase, form);
    AddCardFormParts(form);

    WaitingAnimation& waiting = shared.waiting->AddComponent<WaitingAnimation>();
    waiting.waitingTxt = shared.waitingLabel;
    scene.EndCreation();
}
