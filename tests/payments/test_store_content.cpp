// The coin store and payment screens as the game builds them, driven through the
// controllers and the pointer the way a player drives them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "content/StoreContent.hpp"
#include "menus/Shop.hpp"
#include "payments/CustomScroll.hpp"
#include "payments/DurideCreditCard.hpp"
#include "payments/PaymentCtrl.hpp"
#include "payments/PaymentCtrlCredit.hpp"
#include "payments/TimePicker.hpp"
#include "payments/WaitingAnimation.hpp"
#include "platform/GameObject.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/RectTransform.hpp"
#include "tests/common/GameFixture.hpp"

namespace {

using engine::GameObject;
using engine::Vector2;
using testing_support::Require;

const char* const kLevel = R"({"width": 5, "height": 5, "moveCount": 22, "firstStarScore": 300})";

class StoreContent : public testing_support::GameTest {
protected:
    void Build(CoinStoreOptions options = {}) {
        BuildGame({Level(kLevel)});
        BuildCoinStore(scene(), options);
        RunFrame();
    }
    void OpenStorePage() {
        ui().ShowPage("Store");
        Require(RunUntil([&] { return PanelsIdle(); }, 600), "the Store page never settled");
    }
    PaymentCtrl& web() { return *PaymentCtrl::instance; }
    PaymentCtrlCredit& credit() { return *scene().FindObjectOfType<PaymentCtrlCredit>(); }

    static Vector2 Centre(const GameObject& o) {
        return o.GetComponent<engine::RectTransform>()->screenRect().center();
    }
    // A tap of the mouse at a screen point, then the popups' grow (0.3 s) to its end.
    void Tap(Vector2 at) {
        backend().MouseDown(at);
        RunFrame();
        backend().MouseUp(at);
        RunFrames(20);
    }
    void Tap(const GameObject& o) { Tap(Centre(o)); }
    void Tap(const engine::Button* b) { Tap(b->gameObject()); }
    static const std::string& TextOf(const engine::Ref<engine::Text>& t) { return t->text; }

    GameObject& PaymentUI() {
        for (GameObject* root : scene().roots())
            if (root->name() == "PaymentUI") return *root;
        throw std::runtime_error("no PaymentUI");
    }
    // The nearest object under a point, as the pointer router and the close check see it.
    GameObject* Front(Vector2 at) {
        const std::vector<GameObject*> hits = engine::RaycastAll(scene(), at);
        return hits.empty() ? nullptr : hits.front();
    }
    std::vector<int> Stock() {
        std::vector<int> out;
        for (const Item& item : shop().NumberItem) out.push_back(item.CurrentNumber);
        return out;
    }
};

// ---- Every link the controllers follow is made, to the right kind of thing ----

TEST_F(StoreContent, EveryLinkOfTheControllersIsSet) {
    Build();
    PaymentCtrl& c = web();
    ASSERT_EQ(c.payCapsuleArray.size(), DefaultCoinPacks().size());
    for (size_t i = 0; i < c.payCapsuleArray.size(); ++i) {
        const auto& p = c.payCapsuleArray[i];
        SCOPED_TRACE("pack " + std::to_string(i));
        ASSERT_TRUE(p.payBtn && p.dollarTxt && p.coinTxt);
        EXPECT_EQ(p.dollarAmount, DefaultCoinPacks()[i].dollars);
        EXPECT_EQ(p.coinAmount, DefaultCoinPacks()[i].coins);
        // The price is the buy button's own label; the coins sit on the same tile.
        EXPECT_TRUE(p.dollarTxt->gameObject().IsChildOf(p.payBtn->gameObject()));
        EXPECT_EQ(p.coinTxt->gameObject().parent()->parent(), p.payBtn->gameObject().parent());
    }
    const std::vector<std::pair<const char*, bool>> links = {
        {"storeObj", bool(c.storeObj)},
        {"storeBtn", bool(c.storeBtn)},
        {"storeCloseBtn", bool(c.storeCloseBtn)},
        {"playerCoinTxt_deposit", bool(c.playerCoinTxt_deposit)},
        {"payPanelObj", bool(c.payPanelObj)},
        {"depositTxt", bool(c.depositTxt)},
        {"depositCoinTxt", bool(c.depositCoinTxt)},
        {"finalCoinTxt", bool(c.finalCoinTxt)},
        {"payButton_final", bool(c.payButton_final)},
        {"finalCloseBtn", bool(c.finalCloseBtn)},
        {"waitingObj", bool(c.waitingObj)},
        {"paymentPanel", bool(c.paymentPanel)},
        {"closeBtn", bool(c.closeBtn)},
        {"depositFailObj", bool(c.depositFailObj)},
        {"depositFailCloseBtn", bool(c.depositFailCloseBtn)},
        {"contactUsBtn", bool(c.contactUsBtn)},
        {"payButton_openCredit", bool(credit().payButton_openCredit)},
        {"payButton_Credit", bool(credit().payButton_Credit)},
        {"creditCardPanel", bool(credit().creditCardPanel)},
        {"finalCloseBtn_credit", bool(credit().finalCloseBtn_credit)},
    };
    for (const auto& [name, set] : links) EXPECT_TRUE(set) << name << " is not linked";
    // Both controllers on the one object, as the card flow expects.
    EXPECT_EQ(&credit().gameObject(), &c.gameObject());
    EXPECT_EQ(c.gameObject().name(), "PaymentCtrl");

    const DurideCreditCard* form = DurideCreditCard::instance;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(&form->gameObject(), credit().creditCardPanel.get());
    for (const auto* capsule : {&form->capsule_firstName, &form->capsule_lastName, &form->capsule_cardNum,
                                &form->capsule_yearMonth, &form->capsule_cvc, &form->capsule_email}) {
        ASSERT_TRUE(*capsule);
        // The field the form reads is the one on the capsule's first child.
        const GameObject& first = *(*capsule)->gameObject().children().front();
        EXPECT_EQ((*capsule)->inputField(), first.GetComponent<engine::InputField>())
            << (*capsule)->gameObject().name();
    }
    EXPECT_TRUE(form->btn_pay && form->btn_timePicker && form->timePicker);
    const TimePicker& picker = *form->timePicker;
    EXPECT_TRUE(picker.scroll_month && picker.scroll_year && picker.btn_close && picker.btn_bg);
    const WaitingAnimation* waiting = c.waitingObj->GetComponent<WaitingAnimation>();
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->waitingTxt);
}

// The wheels' contents as the picker fills them: a spacer, the entries, a
// spacer, with the template as the first entry and one entry per value.
TEST_F(StoreContent, TheWheelsHoldOneEntryPerValueBetweenTheirSpacers) {
    Build();
    const TimePicker& picker = *DurideCreditCard::instance->timePicker;
    for (const auto& [wheel, count] :
         {std::pair{picker.scroll_month.get(), 12}, std::pair{picker.scroll_year.get(), 11}}) {
        const GameObject& content = wheel->content->gameObject();
        ASSERT_EQ(static_cast<int>(content.children().size()), count + 2);
        EXPECT_EQ(content.children()[1], &wheel->labelTemplate->gameObject());
        EXPECT_EQ(content.children()[1]->name(), "tmp_0");
        EXPECT_EQ(content.children()[static_cast<size_t>(count)]->name(), "tmp_" + std::to_string(count - 1));
        EXPECT_EQ(content.children().front()->GetComponent<engine::Text>(), nullptr);
        EXPECT_EQ(content.children().back()->GetComponent<engine::Text>(), nullptr);
    }
    EXPECT_EQ(picker.scroll_month->textArray.front()->text, "01");
    EXPECT_EQ(picker.scroll_month->textArray.back()->text, "12");
}

// ---- The ways in, and what the store and the purchase panel show ----

class StoreEntrances : public StoreContent, public testing::WithParamInterface<const char*> {};

TEST_P(StoreEntrances, OpenTheStoreOverThePageWithTheBalance) {
    Build();
    shop().AddCurrentCoin(120 - shop().GetCurrentCoin());
    OpenStorePage();
    ASSERT_FALSE(web().storeObj->activeSelf());
    GameObject* button = scene().Find(GetParam());
    ASSERT_NE(button, nullptr);
    Tap(*button);
    EXPECT_TRUE(web().storeObj->activeSelf());
    EXPECT_EQ(TextOf(web().playerCoinTxt_deposit), "120");
    EXPECT_EQ(page(), "Store") << "the store opens over the page, it does not switch pages";
    Tap(web().storeCloseBtn.get());
    EXPECT_FALSE(web().storeObj->activeSelf());
}

// The Coins button beside the Store screen's balance, and the balance itself.
INSTANTIATE_TEST_SUITE_P(StoreScreen, StoreEntrances, testing::Values("CoinStoreButton", "CointISPlate"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(StoreContent, EachPackOpensThePurchasePanelWithItsPriceCoinsAndTheBalanceAfter) {
    Build();
    shop().AddCurrentCoin(120 - shop().GetCurrentCoin());
    OpenStorePage();
    Tap(web().storeBtn.get());
    const std::vector<CoinPack> packs = DefaultCoinPacks();
    for (size_t i = 0; i < packs.size(); ++i) {
        const auto& capsule = web().payCapsuleArray[i];
        SCOPED_TRACE("pack " + std::to_string(i));
        EXPECT_EQ(TextOf(capsule.dollarTxt), "$" + std::to_string(packs[i].dollars));
        EXPECT_EQ(TextOf(capsule.coinTxt), std::to_string(packs[i].coins));
        Tap(capsule.payBtn.get());
        ASSERT_TRUE(web().payPanelObj->activeSelf());
        EXPECT_EQ(TextOf(web().depositTxt), "$" + std::to_string(packs[i].dollars));
        EXPECT_EQ(TextOf(web().depositCoinTxt), std::to_string(packs[i].coins));
        EXPECT_EQ(TextOf(web().finalCoinTxt), std::to_string(120 + packs[i].coins));
        // The panel is in front: its close button takes the tap, not the store behind it.
        EXPECT_EQ(Front(Centre(web().finalCloseBtn->gameObject())), &web().finalCloseBtn->gameObject());
        Tap(web().finalCloseBtn.get());
        EXPECT_FALSE(web().payPanelObj->activeSelf());
        EXPECT_TRUE(web().storeObj->activeSelf());
    }
    EXPECT_EQ(shop().GetCurrentCoin(), 120) << "opening packs buys nothing";
}

// ---- The overlay takes every press meant for the page behind ----

TEST_F(StoreContent, NoButtonOfTheStoreScreenTakesAPressWhileTheCoinStoreIsUp) {
    Build();
    OpenStorePage();
    GameObject& screen = *scene().Find("ShopScreen");
    std::vector<engine::Button*> behind;
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (auto* b = o.GetComponent<engine::Button>(); b && o.activeInHierarchy()) behind.push_back(b);
        for (GameObject* child : o.children()) self(self, *child);
    };
    walk(walk, screen);
    ASSERT_GE(behind.size(), 9u);  // back, seven buy buttons, the coin store's ways in

    // With the store closed the same tap buys: the taps below do reach buttons.
    const std::vector<int> before = Stock();
    Tap(*scene().Find("BuyButton_0"));
    ASSERT_EQ(Stock()[0], before[0] + 5);

    Tap(web().storeBtn.get());
    ASSERT_TRUE(web().storeObj->activeSelf());
    const std::vector<int> stock = Stock();
    const int coins = shop().GetCurrentCoin();
    for (engine::Button* button : behind) {
        GameObject& o = button->gameObject();
        SCOPED_TRACE(o.name());
        GameObject* front = Front(Centre(o));
        ASSERT_NE(front, nullptr);
        EXPECT_TRUE(front->IsChildOf(PaymentUI())) << "the press lands on " << front->name();
        Tap(o);
        // Whatever of the store it hit (a pack, or the store's own close), put the store back as it was.
        if (web().payPanelObj->activeSelf()) Tap(web().finalCloseBtn.get());
        if (!web().storeObj->activeSelf()) Tap(web().storeBtn.get());
    }
    EXPECT_EQ(Stock(), stock);
    EXPECT_EQ(shop().GetCurrentCoin(), coins);
    EXPECT_EQ(page(), "Store");
}

// ---- The payment page's close, and the picker's, which must not be taken for it ----

TEST_F(StoreContent, ThePaymentPanelsCloseIsTheObjectNamedBtnClose) {
    Build();
    GameObject& panel = *web().paymentPanel;
    GameObject& close = web().closeBtn->gameObject();
    EXPECT_EQ(close.name(), "btn_close");
    EXPECT_TRUE(close.IsChildOf(panel));
    panel.SetActive(true);
    RunFrames(20);
    // A release there finds it first, as the close check needs.
    GameObject* front = Front(Centre(close));
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->name(), "btn_close");
    // Nothing else on the payment screens bears the name.
    int named = 0;
    auto walk = [&](auto& self, GameObject& o) -> void {
        named += o.name() == "btn_close";
        for (GameObject* child : o.children()) self(self, *child);
    };
    walk(walk, PaymentUI());
    EXPECT_EQ(named, 1);
    panel.SetActive(false);
}

// The expiry is chosen on the picker: a tap on the field opens it, its button
// closes it and writes the choice into the field.
TEST_F(StoreContent, TheExpiryFieldOpensThePickerAndItsDoneButtonWritesTheChoice) {
    Build();
    OpenStorePage();
    Tap(web().storeBtn.get());
    Tap(web().payCapsuleArray[2].payBtn.get());
    Tap(credit().payButton_openCredit.get());
    ASSERT_TRUE(credit().creditCardPanel->activeSelf());
    DurideCreditCard& form = *DurideCreditCard::instance;
    GameObject& expiry = form.capsule_yearMonth->gameObject();
    Tap(*expiry.children().front());
    GameObject& picker = form.timePicker->gameObject();
    ASSERT_TRUE(picker.activeSelf());
    EXPECT_FALSE(form.capsule_yearMonth->inputField()->isFocused()) << "the expiry is not typed";
    Tap(form.timePicker->btn_close.get());
    EXPECT_FALSE(picker.activeSelf());
    EXPECT_EQ(form.month, "01");
    const int yy = std::stoi(form.year) % 100;
    EXPECT_EQ(form.capsule_yearMonth->inputField()->text(), std::string("01/") + (yy < 10 ? "0" : "") + std::to_string(yy));
    // A tap on a typed field gives it the keyboard.
    GameObject& name = form.capsule_firstName->gameObject();
    Tap(*name.children().front());
    EXPECT_TRUE(form.capsule_firstName->inputField()->isFocused());
}

// ---- Layout: clear of the edges ----

TEST_F(StoreContent, EveryPanelStaysInsideTheScreenAndClearOfItsEdges) {
    CoinStoreOptions sandbox;
    sandbox.sandbox = true;
    Build(sandbox);
    GameObject& ui = PaymentUI();
    for (GameObject* overlay : ui.children()) overlay->SetActive(true);
    DurideCreditCard::instance->timePicker->gameObject().SetActive(true);
    RunFrames(30);
    // Backdrops cover the whole screen on purpose; everything else keeps 48 units clear.
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (!o.activeInHierarchy()) return;
        const bool backdrop = o.parent() == &ui || o.name() == "PickerBackdrop";
        const auto* rect = o.GetComponent<engine::RectTransform>();
        if (rect && !backdrop && o.GetComponent<engine::Graphic>()) {
            const engine::Rect r = rect->rect();
            EXPECT_GE(r.min.x, 48 - 0.5f) << o.name();
            EXPECT_GE(r.min.y, 48 - 0.5f) << o.name();
            EXPECT_LE(r.max().x, 1080 - 48 + 0.5f) << o.name();
            EXPECT_LE(r.max().y, 1920 - 48 + 0.5f) << o.name();
        }
        if (backdrop || !rect || !rect->clipsChildren)
            for (GameObject* child : o.children()) self(self, *child);
    };
    walk(walk, ui);
}

// ---- The packs ----

class SandboxNote : public StoreContent, public testing::WithParamInterface<bool> {};

TEST_P(SandboxNote, ShowsOnlyWhenTheSandboxTakesTheOrders) {
    CoinStoreOptions options;
    options.sandbox = GetParam();
    Build(options);
    web().storeObj->SetActive(true);
    const GameObject* note = scene().Find("SandboxNote");
    ASSERT_EQ(note != nullptr, GetParam());
    if (note) {
        EXPECT_EQ(note->GetComponent<engine::Text>()->text, "Sandbox: no real money is taken");
    }
}

INSTANTIATE_TEST_SUITE_P(Services, SandboxNote, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Sandbox" : "RealService"); });

TEST_F(StoreContent, PacksThatCannotBeSoldAreLeftOutAndNamed) {
    CoinStoreOptions options;
    options.packs = {{2, 200}, {0, 100}, {4, -5}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
    Build(options);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("coin pack 2 ($0 for 100 coins)"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("coin pack 3 ($4 for -5 coins)"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("coin pack 9"), std::string::npos) << errors[2];
    ASSERT_EQ(web().payCapsuleArray.size(), 6u);
    EXPECT_EQ(web().payCapsuleArray[0].dollarAmount, 2);
    EXPECT_EQ(web().payCapsuleArray[1].dollarAmount, 1);
    EXPECT_EQ(web().payCapsuleArray[5].dollarAmount, 5);
}

}  // namespace

// The back key closes the topmost payment overlay, one a press, and only then the page.
TEST_F(StoreContent, TheBackKeyClosesTheOverlaysBeforeThePage) {
    Build();
    OpenStorePage();
    Tap(web().storeBtn.get());
    Tap(web().payCapsuleArray[2].payBtn.get());
    ASSERT_TRUE(web().payPanelObj->activeSelf());
    auto back = [&] {
        backend().KeyDown(engine::Key::Escape);
        RunFrame();
        backend().KeyUp(engine::Key::Escape);
        RunFrames(30);
    };
    back();
    EXPECT_FALSE(web().payPanelObj->activeSelf());
    EXPECT_TRUE(web().storeObj->activeSelf());
    EXPECT_EQ(page(), "Store");
    back();
    EXPECT_FALSE(web().storeObj->activeSelf());
    EXPECT_EQ(page(), "Store") << "the key that closed the coin store does not also leave the page";
    back();
    EXPECT_NE(page(), "Store");
}

// The security code shows as stars, one a character, while the field keeps what was typed.
TEST_F(StoreContent, TheSecurityCodeShowsAsStars) {
    Build();
    OpenStorePage();
    Tap(web().storeBtn.get());
    Tap(web().payCapsuleArray[2].payBtn.get());
    Tap(credit().payButton_openCredit.get());
    DurideCreditCard& form = *DurideCreditCard::instance;
    auto shown = [](const engine::Ref<DurideCreditCardCapsule>& capsule) {
        const GameObject& field = *capsule->gameObject().children().front();
        return field.children().back()->GetComponent<engine::Text>()->text;
    };
    form.capsule_cvc->inputField()->SetText("7x3");
    form.capsule_cardNum->inputField()->SetText("4242");
    RunFrame();
    EXPECT_EQ(form.capsule_cvc->inputField()->text(), "7x3");
    EXPECT_EQ(shown(form.capsule_cvc), "***");
    EXPECT_EQ(shown(form.capsule_cardNum), "4242");
}
