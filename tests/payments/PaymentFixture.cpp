/*
 * Builds a payment scene for tests and drives it by clicks, scripted replies and frames. Build
 * seeds the coin record in the store if there is none, then BuildScene creates the services, shop,
 * controllers and panels and links them by pointer; Restart repeats the second step on a new scene
 * over the same store. The purchase helpers press the buttons a player would, and the resulting
 * requests are what OpenPage, Last and CountTo work on. Build has to run before any of them, as
 * the pointers to scene objects are null until then.
 */
#include "tests/payments/PaymentFixture.hpp"

#include <stdexcept>

#include "payments/PaymentOrders.hpp"
#include "platform/Log.hpp"

namespace payments_test {

// Splits on & and = before decoding, so an escaped %26 or %3D stays inside its value. Order and
// repeated names are kept; a URL without ? gives an empty list.
std::vector<std::pair<std::string, std::string>> QueryMembers(const std::string& url) {
    const auto decode = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            // The bound keeps both digits inside the text: "%41" becomes A, while a cut-off "%4"
            // is copied as it stands. An escape such as "%zz" makes std::stoi throw, and a plus
            // sign stays a plus sign.
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> members;
    const size_t q = url.find('?');
    if (q == std::string::npos) return members;
    std::string rest = url.substr(q + 1);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string pair = rest.substr(0, amp);
        const size_t eq = pair.find('=');
        // Only the first = separates: "a=b=c" gives a and b=c. A pair without one, such as "flag",
        // is kept with an empty value.
        members.emplace_back(decode(pair.substr(0, eq)), eq == std::string::npos ? "" : decode(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        rest = rest.substr(amp + 1);
    }
    return members;
}

// Errors are not collected here; tests read those with TakeErrors.
PaymentTest::PaymentTest()
    : SceneTest([this](const engine::LogEntry& e) {
          if (e.level == engine::LogLevel::Warning && e.category == payments::kLog) warnings_.push_back(e.message);
      }) {}

engine::GameObject& PaymentTest::Panel(const std::string& name, engine::GameObject* parent) {
    engine::GameObject& object = scene().CreateObject(name, parent);
    object.AddComponent<engine::RectTransform>();
    return object;
}

engine::Button& PaymentTest::MakeButton(const std::string& name, engine::GameObject* parent) {
    engine::GameObject& object = Panel(name, parent);
    object.AddComponent<engine::ImageGraphic>();
    return object.AddComponent<engine::Button>();
}

engine::Text& PaymentTest::MakeText(const std::string& name, engine::GameObject* parent) {
    auto& text = Panel(name, parent).AddComponent<engine::Text>();
    text.text = "-";
    return text;
}

// The input field sits on a child object, one level below the capsule that hands it out through
// inputField().
DurideCreditCardCapsule& PaymentTest::Field(const std::string& name, engine::GameObject* parent) {
    engine::GameObject& object = Panel(name, parent);
    auto& capsule = object.AddComponent<DurideCreditCardCapsule>();
    Panel(name + "Input", &object).AddComponent<engine::InputField>();
    return capsule;
}

CustomScroll& PaymentTest::Wheel(const std::string& name, engine::GameObject* parent) {
    engine::GameObject& object = Panel(name, parent);
    auto& wheel = object.AddComponent<CustomScroll>();
    engine::GameObject& content = Panel(name + "Content", &object);
    // Hung from the viewport's top, tall enough for twelve entries 140 apart.
    auto* rect = content.GetComponent<engine::RectTransform>();
    rect->SetAnchors({0.5f, 1}, {0.5f, 1});
    rect->pivot = {0.5f, 1};
    // Twelve entries have eleven gaps: 100 + 11 * 140 = 1640 units. With anchor and pivot both at
    // the top, y = 0 rests on the first entry and y = 280 on the third.
    rect->sizeDelta = {100, 100 + 11 * CustomScroll::kEntryHeight};
    Panel("top", &content);
    MakeText("label", &content);
    Panel("bottom", &content);
    wheel.content = content.GetComponent<engine::RectTransform>();
    return wheel;
}

void PaymentTest::Build(const PaymentConfig& config, int balance) {
    // A test may have put its own objects into a scene already; that scene is then used, not
    // replaced.
    if (!HasScene()) NewScene();
    // A record stored earlier wins over the balance argument. Otherwise 120 is stored as
    // "120,0,0,0,0,0,0,0".
    if (!store->HasKey(kShopKey)) store->SetString(kShopKey, std::to_string(balance) + ",0,0,0,0,0,0,0");
    BuildScene(config);
}

void PaymentTest::Restart(const PaymentConfig& config) {
    // Carries the elapsed scene time into nowMs before the old scene goes, since the controller's
    // clock adds the new scene's time to it. After 2.5 s nowMs grows by 2500, so wall time does
    // not jump back over the restart.
    nowMs += static_cast<int64_t>(scene().time().realtimePrecise() * 1000);
    NewScene();
    BuildScene(config);
}

void PaymentTest::BuildScene(const PaymentConfig& config) {
    services = &scene().CreateObject("Services").AddComponent<engine::Services>();
    services->preferences = store;
    services->input = &backend().input();
    services->http = httpClient;
    services->webViews = &views;
    services->device = &device;

    canvas = &scene().CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();

    scene().BeginCreation();
    engine::GameObject& shopObject = scene().CreateObject("Shop");
    shop = &shopObject.AddComponent<Shop>();
    // Seven items, as many as the zeros in the record Build seeds. SaveFile has to name the same
    // key, or Balance() would not reflect that record.
    for (int i = 0; i < 7; ++i) shop->NumberItem.push_back({10, 0});
    shop->SaveFile = kShopKey;
    scene().EndCreation();

    engine::GameObject& object = scene().CreateObject("PaymentCtrl");
    ctrl = &object.AddComponent<PaymentCtrl>();
    card = &object.AddComponent<PaymentCtrlCredit>();
    ctrl->config = config;
    // Wall time moves with the frames, from nowMs on (which a test may also move).
    ctrl->clock = PaymentClock{[this] { return nowMs + static_cast<int64_t>(scene().time().realtimePrecise() * 1000); },
                               [this] { return localYear; }};

    // From here on store means this panel and hides the preferences member of that name, which the
    // services took above.
    engine::GameObject& store = Panel("CoinStore", canvas);
    ctrl->storeObj = &store;
    ctrl->storeBtn = &MakeButton("StoreButton", canvas);
    ctrl->storeCloseBtn = &MakeButton("StoreClose", &store);
    ctrl->playerCoinTxt_deposit = &MakeText("StoreCoins", &store);
    // On a rebuild the old entries point into the scene that has ended; clearing them makes index
    // 0 the first pack of the new one.
    packButtons.clear();
    const int packs[][2] = {{5, 500}, {10, 1200}};
    for (const auto& pack : packs) {
        PayCapsule capsule;
        engine::Button& button = MakeButton("Pack" + std::to_string(pack[0]), &store);
        capsule.payBtn = &button;
        capsule.dollarAmount = pack[0];
        capsule.coinAmount = pack[1];
        capsule.dollarTxt = &MakeText("Dollars", &button.gameObject());
        capsule.coinTxt = &MakeText("Coins", &button.gameObject());
        ctrl->payCapsuleArray.push_back(capsule);
        packButtons.push_back(&button);
    }
    engine::GameObject& purchase = Panel("PurchasePanel", canvas);
    ctrl->payPanelObj = &purchase;
    ctrl->depositTxt = &MakeText("Deposit", &purchase);
    ctrl->depositCoinTxt = &MakeText("DepositCoins", &purchase);
    ctrl->finalCoinTxt = &MakeText("FinalCoins", &purchase);
    ctrl->payButton_final = &MakeButton("Confirm", &purchase);
    ctrl->finalCloseBtn = &MakeButton("PurchaseClose", &purchase);
    card->payButton_openCredit = &MakeButton("OpenCard", &purchase);

    engine::GameObject& waiting = Panel("Waiting", canvas);
    waiting.AddComponent<WaitingAnimation>().waitingTxt = &MakeText("WaitingText", &waiting);
    // The waiting overlay, page panel, card form and picker are switched off here, while the
    // store, purchase and failure panels are left active.
    waiting.SetActive(false);
    ctrl->waitingObj = &waiting;
    engine::GameObject& pagePanel = Panel("PagePanel", canvas);
    pagePanel.SetActive(false);
    ctrl->paymentPanel = &pagePanel;
    ctrl->closeBtn = &MakeButton("PageClose", &pagePanel);
    engine::GameObject& fail = Panel("FailPanel", canvas);
    ctrl->depositFailObj = &fail;
    ctrl->depositFailCloseBtn = &MakeButton("FailClose", &fail);
    ctrl->contactUsBtn = &MakeButton("ContactUs", &fail);
    // Always on screen, so a release over it can come at any time.
    btnClose = &MakeButton("btn_close", canvas).gameObject();
    btnClose->GetComponent<engine::RectTransform>()->sizeDelta = {200, 200};

    engine::GameObject& cardPanel = Panel("CardForm", canvas);
    cardPanel.SetActive(false);
    card->creditCardPanel = &cardPanel;
    card->payButton_Credit = &MakeButton("CardConfirm", &cardPanel);
    card->finalCloseBtn_credit = &MakeButton("CardClose", &cardPanel);
    form = &cardPanel.AddComponent<DurideCreditCard>();
    form->capsule_firstName = &Field("FirstName", &cardPanel);
    form->capsule_lastName = &Field("LastName", &cardPanel);
    form->capsule_cardNum = &Field("CardNumber", &cardPanel);
    form->capsule_yearMonth = &Field("Expiry", &cardPanel);
    form->capsule_cvc = &Field("Cvc", &cardPanel);
    form->capsule_email = &Field("Email", &cardPanel);
    form->btn_timePicker = &MakeButton("ExpiryButton", &cardPanel);
    engine::GameObject& pickerObject = Panel("Picker", canvas);
    picker = &pickerObject.AddComponent<TimePicker>();
    picker->scroll_month = &Wheel("Months", &pickerObject);
    picker->scroll_year = &Wheel("Years", &pickerObject);
    picker->btn_close = &MakeButton("PickerClose", &pickerObject);
    picker->btn_bg = &MakeButton("PickerBackground", &pickerObject);
    form->timePicker = picker;
    pickerObject.SetActive(false);

    // Runs after all links and the clock are set, so a test can still replace any of them, the
    // clock included, before the controllers see a frame.
    if (beforeFirstFrame) beforeFirstFrame(*ctrl);
    RunFrame();
}

// The clicks send the order at once, without a frame in between. An index past the packs throws
// from at().
void PaymentTest::BuyPack(size_t i) {
    packButtons.at(i)->Click();
    ctrl->payButton_final->Click();
}

// Takes the card route from the purchase panel. The form's fields have to be filled beforehand,
// because the last click sends them.
void PaymentTest::BuyWithCard(size_t i) {
    packButtons.at(i)->Click();
    card->payButton_openCredit->Click();
    card->payButton_Credit->Click();
}

const engine::HttpRequest& PaymentTest::Last() const {
    if (http.requests().empty()) throw std::logic_error("no request was sent");
    return http.requests().back();
}

// Matches anywhere in the URL, so a path is counted whatever host or query surrounds it.
size_t PaymentTest::CountTo(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : http.requests()) n += r.url.find(path) != std::string::npos;
    return n;
}

// Answers the newest request, so call it while the order is still the last one sent.
void PaymentTest::OpenPage(const std::string& orderNo) {
    Answer(LastIndex(), PageReply(orderNo));
    RunFrame();  // the reply arrives and the page opens
    RunFrame();  // the view reports its first page
}

// Reads the store directly, not the controller, and so shows what a restarted game would find.
std::string PaymentTest::Record(const std::string& orderNo) {
    const auto order = PaymentOrderBook::Find(*store, orderNo);
    return order ? ToString(order->state) : "none";
}

// The point is fixed and lies on btn_close, whichever object is passed. Press and release get a
// frame each, so the release is seen as a separate event.
void PaymentTest::ReleaseOver(engine::GameObject&) {
    backend().MouseDown({540, 960});
    RunFrame();
    backend().MouseUp({540, 960});
    RunFrame();
}

}  // namespace payments_test
