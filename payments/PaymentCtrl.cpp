/*
 * Runs the coin purchase from the store's buttons to the credited balance. A pack button opens the
 * purchase panel, whose pay button starts a flow: a signed order request goes out, its reply is
 * handed on, and a web view shows the payment page until closeAction ends it. Orders are kept in
 * the preferences through PaymentOrderBook, and CreditOrder() turns a pending one into coins.
 * Recovery() asks the service again about orders left pending by earlier flows. OnStart() must
 * settle the player id and thisUrl before any request is made.
 */
#include "payments/PaymentCtrl.hpp"

#include <algorithm>

#include "menus/Shop.hpp"
#include "payments/DurideCreditCard.hpp"
#include "payments/PageAddress.hpp"
#include "payments/PaymentCtrlCredit.hpp"
#include "payments/PaymentProtocol.hpp"
#include "payments/PaymentReplies.hpp"
#include "payments/TimePicker.hpp"
#include "platform/Crypto.hpp"
#include "platform/Device.hpp"
#include "platform/GameObject.hpp"
#include "platform/HttpAwait.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/Preferences.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/WebView.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/EventSystem.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

thread_local PaymentCtrl* PaymentCtrl::instance = nullptr;

namespace {
// The comma expression registers the reset as a side effect of initializing this constant, so no
// other code has to call it.
const bool kRegistered = (engine::Scene::AddStaticReset([] { PaymentCtrl::instance = nullptr; }), true);

constexpr const char* kPlayerKey = "player_local_id";

// A reference that is unset or whose object is gone is skipped here and in the two helpers below,
// so callers need no checks of their own.
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
    if (engine::Text* t = label.get()) t->text = std::move(text);
}

void Wire(const engine::Ref<engine::Button>& button, std::function<void()> listener) {
    if (engine::Button* b = button.get()) {
        // OpenPurchasePanel() wires the same pay button at each opening. Without the clearing, a
        // listener holding an earlier pack's price would still run.
        b->RemoveAllListeners();
        b->AddListener(std::move(listener));
    }
}

engine::Preferences* Store() { return engine::Services::main() ? &engine::Services::main()->Prefs() : nullptr; }

engine::HttpClient* Http() { return engine::Services::main() ? engine::Services::main()->http : nullptr; }

int Balance() { return Shop::Main ? Shop::Main->GetCurrentCoin() : 0; }

engine::HttpRequest JsonPost(std::string url, std::string body) {
    engine::HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = {{"Content-Type", payments::kContentType}};
    request.body = std::move(body);
    request.timeoutSeconds = payments::kRequestTimeoutSeconds;
    return request;
}
}  // namespace

// ---- Protocol helpers ----

int64_t PaymentCtrl::GetTimeStamp() const {
    // Rounds to the nearest second, with exact halves going to the even one: 1500 ms gives 2, 2500
    // ms also gives 2, and 2501 ms gives 3.
    const int64_t ms = clock.NowMs();
    int64_t seconds = ms / 1000;
    const int64_t rest = ms % 1000;
    if (rest > 500 || (rest == 500 && seconds % 2 != 0)) ++seconds;
    return seconds;
}

// The length is 7 plus a draw below 13, so 7 to 19 characters.
std::string PaymentCtrl::GetNonce() const {
    const size_t length = 7 + static_cast<size_t>(engine::SecureRandomBelow(13));
    return engine::SecureRandomText("0123456789abcdefghijklmnopqrstuvwxyz", length);
}

// The milliseconds take the upper digits and a random draw the lower six: 1700000000000 ms with a
// draw of 42 gives 1700000000000000042. The comparison with lastOrderId_ also keeps ids rising
// when the clock is set back.
std::string PaymentCtrl::OrderId() {
    int64_t id = clock.NowMs() * 1'000'000 + static_cast<int64_t>(engine::SecureRandomBelow(1'000'000));
    // Two ids in one millisecond could draw the same digits: keep them rising.
    if (id <= lastOrderId_) id = lastOrderId_ + 1;
    lastOrderId_ = id;
    return std::to_string(id);
}

// Members common to the signed requests, with numbers sent as text. Callers add their own members
// first and call AddSignature() last, so that the signature is made over the complete set.
PaymentCtrl::Json PaymentCtrl::BaseJsonData() const {
    Json members = Json::object();
    members["timestamp"] = std::to_string(GetTimeStamp());
    members["nonce"] = GetNonce();
    members["app_key"] = appKey;
    members["app_user_id"] = std::to_string(PlayerId());
    return members;
}

void PaymentCtrl::AddSignature(Json& theJsonData) const { payment_protocol::AddSignature(theJsonData, appSecret); }

std::string PaymentCtrl::GetMD5Hash(const std::string& content) { return engine::Md5Hex(content); }

// Returns 0 when there is no store, no id or no readable number. The int form is tried first; 0
// from it leads on to the text form that EnsurePlayerId() writes for large values.
int64_t PaymentCtrl::PlayerId() const {
    const engine::Preferences* store = Store();
    if (!store || !store->HasKey(kPlayerKey)) return 0;
    if (const int id = store->GetInt(kPlayerKey, 0); id != 0) return id;
    // Past 2038 the number no longer fits the store's int and is kept as text.
    const std::string text = store->GetString(kPlayerKey);
    try {
        return text.empty() ? 0 : std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// The id is the time of the first start in seconds. An existing one is never replaced, because
// each request sends it as app_user_id and it has to stay the same between runs.
void PaymentCtrl::EnsurePlayerId() {
    engine::Preferences* store = Store();
    if (!store || store->HasKey(kPlayerKey)) return;
    const int64_t id = GetTimeStamp();
    if (id >= INT32_MIN && id <= INT32_MAX) store->SetInt(kPlayerKey, static_cast<int>(id));
    else store->SetString(kPlayerKey, std::to_string(id));
}

// ---- Lifecycle ----

void PaymentCtrl::OnCreate() { instance = this; }

void PaymentCtrl::OnDestroy() {
    // Another controller may already have taken the slot, so only this one's own entry is cleared.
    if (instance == this) instance = nullptr;
    if (currentWebView) currentWebView->Close();
    currentWebView.reset();
    retiredViews_.clear();
}

void PaymentCtrl::OnStart() {
    EnsurePlayerId();
    for (auto* panel : {&payPanelObj, &depositFailObj}) {
        if (engine::GameObject* o = panel->get()) {
            if (auto* rect = o->GetComponent<engine::RectTransform>()) rect->anchoredPosition = {0, 0};
            o->SetActive(false);
        }
    }
    Wire(contactUsBtn, [this] { OpenContactMail(); });
    for (const PayCapsule& pack : payCapsuleArray) {
        SetText(pack.dollarTxt, "$" + std::to_string(pack.dollarAmount));
        SetText(pack.coinTxt, std::to_string(pack.coinAmount));
        // Copied so that the listener holds plain numbers and does not depend on the array element
        // after the loop.
        const int dollars = pack.dollarAmount, coins = pack.coinAmount;
        Wire(pack.payBtn, [this, dollars, coins] { OpenPurchasePanel(dollars, coins, {}); });
    }

    // An empty setting leaves the field's own value in place. The configuration is read here once,
    // so it has to be handed over before the first frame.
    if (!config.realUrl.empty()) realUrl = config.realUrl;
    if (!config.testUrl.empty()) testUrl = config.testUrl;
    if (!config.appKey.empty()) appKey = config.appKey;
    if (!config.appSecret.empty()) appSecret = config.appSecret;
    if (isTest && config.developerKeys) {
        thisUrl = testUrl;
    } else {
        if (isTest) engine::Log::Warning(payments::kLog, "isTest is ignored without developer keys (--dev)");
        thisUrl = realUrl;
        engine::Log::Info(payments::kLog, "not test");
    }

    Wire(finalCloseBtn, [this] { Show(payPanelObj, false); });
    Wire(depositFailCloseBtn, [this] { Show(depositFailObj, false); });
    Wire(storeBtn, [this] {
        Show(storeObj, true);
        ShowBalance();
        RecoverOrders();
    });
    Wire(storeCloseBtn, [this] { Show(storeObj, false); });
    // Must stay after the choice of thisUrl, since Recovery() ends at once while that is empty.
    RecoverOrders();
}

void PaymentCtrl::OnUpdate() {
    // Views retired earlier are destroyed here, outside their own callbacks.
    retiredViews_.clear();
    const engine::Input* input = engine::Services::main() ? engine::Services::main()->input : nullptr;
    if (!input) return;
    if (input->GetKeyUp(engine::Key::Escape) && AnyOverlayShown()) {
        // Keeps the key owned for the rest of this frame even though the overlay is now gone. In
        // frame 120 this stores 121, which OwnsBackKey() matches only during frame 120. The added
        // one means that 0 never stands for a real frame.
        backKeyFrame_ = scene().time().frameCount() + 1;
        CloseTopOverlay();
    }
    // The player id and the order records live in the same store, so they go as well.
    if (config.developerKeys && input->GetKeyDown(engine::Key::F1)) {
        if (engine::Preferences* store = Store()) store->DeleteAll();
        engine::Log::Info(payments::kLog, "F1: every stored setting deleted");
    }
    bool released = false;
    engine::Vector2 where{0.0f};
    if (input->GetMouseButtonUp(engine::MouseButton::Left)) {
        released = true;
        where = input->mousePosition();
    } else {
        for (const engine::Touch& touch : input->touches()) {
            if (touch.phase == engine::TouchPhase::Ended && touch.fingerId == 0) {
                released = true;
                where = touch.position;
            }
        }
    }
    if (!released || !closeAction) return;
    const std::vector<engine::GameObject*> hits = engine::RaycastAll(scene(), where);
    // Only the first object hit counts, so a close button lying behind something else does not
    // react.
    if (!hits.empty() && hits.front()->name() == "btn_close") {
        // The action may replace or clear closeAction. Calling a copy keeps the running function
        // alive until it returns; the other places that run it do the same.
        const auto action = closeAction;
        action();
    }
}

// ---- The purchase ----

void PaymentCtrl::OpenPurchasePanel(int dollarCount, int coinCount, std::function<void()> afterClickAction) {
    // A running payment still needs its coin count and paySuccessAction, which opening another
    // pack would overwrite.
    if (FlowRunning()) return;
    Show(payPanelObj, true);
    SetText(depositTxt, "$" + std::to_string(dollarCount));
    shouldAddCoinNum = coinCount;
    SetText(depositCoinTxt, std::to_string(coinCount));
    SetText(finalCoinTxt, std::to_string(Balance() + coinCount));
    Wire(payButton_final, [this, dollarCount] {
        // Checked again at the click, because a flow can have begun after the panel was opened.
        if (!FlowRunning()) StartRequest(dollarCount, shouldAddCoinNum);
    });
    paySuccessAction = std::move(afterClickAction);
    if (auto* card = GetComponent<PaymentCtrlCredit>()) card->SetBtnClick(dollarCount);
}

// When BeginFlow() refuses, nothing of the running flow has been touched yet.
void PaymentCtrl::StartRequest(int theMoneyAmount, int theTokenAmount) {
    if (!BeginFlow(theTokenAmount)) return;
    // Counts the requests in total, not the retries: OrderWithoutPage() lowers it first and goes
    // on while it is at least 1, so 5 allows the first request and four more.
    beforeRetryTime = 5;
    Show(waitingObj, true);
    moneyAmount = theMoneyAmount;
    tokenAmount = theTokenAmount;
    orderCoroutine_ = StartRoutine(WebRequest(OrderId()));
}

engine::Routine PaymentCtrl::WebRequest(std::string theOrderId) {
    // Taken before the wait, so the reply can be matched to the flow that sent it even if another
    // has begun since. The order id is a by-value parameter because the coroutine outlives the
    // caller's string.
    const uint64_t flow = flowId_;
    Json members = BaseJsonData();
    members["app_order_id"] = theOrderId;
    members["amount"] = std::to_string(moneyAmount);
    members["callback_url"] = "http://";
    AddSignature(members);
    engine::HttpClient* http = Http();
    if (!http) {
        engine::Log::Error(payments::kLog, "web err no HTTP client");
        ShowOrderFailure();
        co_return;
    }
    // The replace handler swaps invalid UTF-8 for a substitute character; the default one would
    // throw out of the coroutine.
    const auto call = http->Send(JsonPost(thisUrl + "/api/v1/payments/paypal",
                                          members.dump(-1, ' ', false, Json::error_handler_t::replace)));
    co_await ReceiveOrderReply(call, flow);
}

// Each retry goes out under a new order id. After the last one the player sees the failure.
void PaymentCtrl::OrderWithoutPage(const std::string&) {
    --beforeRetryTime;
    if (beforeRetryTime >= 1) {
        orderCoroutine_ = StartRoutine(WebRequest(OrderId()));
        return;
    }
    ShowOrderFailure();
}

void PaymentCtrl::QueryTransportFailed(const std::string&) {
    // The web flow keeps quiet here: the polling simply asks again.
}

// ---- Pages ----

uint64_t PaymentCtrl::OpenPage(const std::string& url) {
    // Returns the new page's number, or 0 when none could be opened. The old page is retired
    // before the new view is created, so a failed creation leaves no page open.
    engine::Services* services = engine::Services::main();
    if (!services || !services->webViews) return 0;
    RetireWebView();
    std::unique_ptr<engine::WebView> view = services->webViews->Create();
    if (!view) return 0;
    const uint64_t page = ++nextPage_;
    // The view's callbacks can come after the controller is gone, so they hold this reference
    // instead of a bare this. The page number lets them drop events from a page that has since
    // been replaced.
    const engine::Ref<PaymentCtrl> self(this);
    view->allowNavigation = [self](const std::string& address) {
        const PaymentCtrl* ctrl = self.get();
        return ctrl && ctrl->PageAddressAllowed(address);
    };
    // Reaching the return or cancel address ends the page just as the player's own closing does.
    // It does not by itself show that the order was paid.
    view->onPageStarted = [self, page](const std::string& address) {
        PaymentCtrl* ctrl = self.get();
        if (!ctrl || !ctrl->PageOpen(page) || !ctrl->IsCloseAddress(address) || !ctrl->closeAction) return;
        const auto action = ctrl->closeAction;
        action();
    };
    view->onClosedByUser = [self, page] {
        PaymentCtrl* ctrl = self.get();
        if (!ctrl || !ctrl->PageOpen(page) || !ctrl->closeAction) return;
        const auto action = ctrl->closeAction;
        action();
    };
    // Set before Load(), because onPageStarted ignores a page that is not yet recorded as open.
    currentWebView = std::move(view);
    openPage_ = page;
    currentWebView->Load(url);
    return page;
}

// openPage_ is cleared before Close(), so events set off by the closing find no open page. The
// view itself is kept until the next OnUpdate(), since this may be reached from one of its own
// callbacks, and destroying it there would free the function still running.
void PaymentCtrl::RetireWebView() {
    openPage_ = 0;
    if (!currentWebView) return;
    currentWebView->Close();
    retiredViews_.push_back(std::move(currentWebView));
}

bool PaymentCtrl::PageAddressAllowed(const std::string& url) const {
    const auto parts = payments::ParseUrl(url);
    if (!parts) return false;
    if (parts->scheme == "https") return true;
    if (parts->scheme != "http" || !payments::IsLoopbackHost(parts->host)) return false;
    // Plain http only for a service on this machine (the sandbox), and only to this machine.
    const auto service = payments::ParseUrl(thisUrl);
    return service && payments::IsLoopbackHost(service->host);
}

// The origin must match, so another site's /return does not end the payment. The path must match
// exactly while the query is ignored: /return?x=1 closes the page, /return/ does not.
bool PaymentCtrl::IsCloseAddress(const std::string& url) const {
    const auto parts = payments::ParseUrl(url);
    const auto service = payments::ParseUrl(thisUrl);
    if (!parts || !service || !parts->SameOrigin(*service)) return false;
    return parts->path == config.returnPath || parts->path == config.cancelPath;
}

// ---- Crediting and recovery ----

bool PaymentCtrl::CreditOrder(const std::string& orderNo) {
    engine::Preferences* store = Store();
    if (!store || !Shop::Main) {
        engine::Log::Error(payments::kLog, "no shop to credit a paid order to; it stays pending");
        return false;
    }
    std::vector<PaymentOrder> orders = PaymentOrderBook::Load(*store);
    const auto order = std::find_if(orders.begin(), orders.end(),
                                    [&](const PaymentOrder& o) { return o.orderNo == orderNo; });
    // Accepting only a pending order is what stops a second credit when both a flow and the
    // recovery find it paid.
    if (order == orders.end() || order->state != OrderState::Pending) return false;
    order->state = OrderState::Credited;
    order->lastQueryMs = clock.NowMs();
    const int coins = order->coins;
    // The changed order list is written from inside the shop's coin update, so that coins and the
    // Credited state are stored together. Saved separately, an interruption between them could
    // lose the coins or credit them twice. The lambda refers to the local list and is valid only
    // during this call.
    const bool landed = Shop::Main->AddCurrentCoinWith(
        coins, [&orders](engine::Preferences& into) { PaymentOrderBook::Write(into, orders); });
    if (landed) ShowBalance();
    return landed;
}

void PaymentCtrl::ShowBalance() { SetText(playerCoinTxt_deposit, std::to_string(Balance())); }

// The wait doubles with each attempt: none for 0, the first delay for 1, twice that for 2, four
// times for 3, up to the maximum. The loop stops once the maximum is reached, so a large count
// cannot overflow.
int64_t PaymentCtrl::RecoveryDelayMs(int attempts) {
    if (attempts <= 0) return 0;
    int64_t delay = kRecoveryFirstDelayMs;
    for (int i = 1; i < attempts && delay < kRecoveryMaxDelayMs; ++i) delay *= 2;
    return std::min(delay, kRecoveryMaxDelayMs);
}

// One pass at a time: a second one would query the same orders again.
void PaymentCtrl::RecoverOrders() {
    if (recoveryCoroutine_.IsRunning() || !isActiveAndEnabled()) return;
    recoveryCoroutine_ = StartRoutine(Recovery());
}

engine::Routine PaymentCtrl::Recovery() {
    engine::Preferences* store = Store();
    if (!store || thisUrl.empty()) co_return;
    // Orders now being paid belong to their web or card flow, which handles their result itself.
    const auto inFlow = [this](const std::string& orderNo) {
        if (IsRunningOrder(orderNo)) return true;
        const PaymentCtrlCredit* card = GetComponent<PaymentCtrlCredit>();
        return card && card->stage() != Stage::Idle && card->payingOrderId == orderNo;
    };
    std::vector<PaymentOrder> dueOrders;
    const int64_t now = clock.NowMs();
    for (PaymentOrder& o : PaymentOrderBook::Load(*store))
        if (o.state == OrderState::Pending && !inFlow(o.orderNo) && now >= o.lastQueryMs + RecoveryDelayMs(o.attempts))
            dueOrders.push_back(std::move(o));
    // The longest unasked go first. An order left out by the batch limit therefore moves ahead of
    // those just asked, whose lastQueryMs has been renewed.
    std::stable_sort(dueOrders.begin(), dueOrders.end(),
                     [](const PaymentOrder& a, const PaymentOrder& b) { return a.lastQueryMs < b.lastQueryMs; });
    std::vector<std::string> due;
    // Only the numbers are kept, because the records can change while the replies are awaited.
    for (size_t i = 0; i < dueOrders.size() && i < kRecoveryBatch; ++i) due.push_back(dueOrders[i].orderNo);

    for (const std::string& orderNo : due) {
        engine::HttpClient* http = Http();
        if (!http) co_return;
        Json members = BaseJsonData();
        members["order_no"] = orderNo;
        AddSignature(members);
        engine::HttpRequest request;
        request.url = thisUrl + "/api/v1/client/orders/query?" + payment_protocol::QueryText(members);
        request.headers = {{"Content-Type", payments::kContentType}};
        request.timeoutSeconds = payments::kRequestTimeoutSeconds;
        const auto call = http->Send(std::move(request));
        co_await engine::AwaitHttp(call);

        // Anything may have happened during the wait, so the store and the record are fetched
        // anew. An order settled or taken up by a flow meanwhile is left alone, without counting
        // an attempt.
        store = Store();
        if (!store) co_return;
        auto record = PaymentOrderBook::Find(*store, orderNo);
        if (!record || record->state != OrderState::Pending || inFlow(orderNo)) continue;
        const engine::HttpResponse& response = call->response();
        payments::QueryReply answer;
        std::string error;
        // Paid and failed orders leave through continue. A transport error, an unreadable reply or
        // an undecided status falls through to the attempt count below. The parser is told not to
        // throw, so a broken body arrives as a discarded value.
        if (response.failed()) {
            engine::Log::Warning(payments::kLog, "web err " + response.error);
        } else if (!payments::ReadQueryReply(Json::parse(response.body, nullptr, false), answer, error)) {
            engine::Log::Warning(payments::kLog, "web err " + error);
        } else if (answer.answered && payments::StatusOf(answer.status) == payments::OrderStatus::Paid) {
            // CreditOrder() stores the new state itself; putting the local record back afterwards
            // would overwrite it with Pending. If crediting fails, the order stays pending with
            // its attempts unchanged.
            if (CreditOrder(orderNo)) engine::Log::Warning(payments::kLog, "pay success !!");
            continue;
        } else if (answer.answered && payments::StatusOf(answer.status) == payments::OrderStatus::Failed) {
            record->state = OrderState::Failed;
            record->lastQueryMs = clock.NowMs();
            PaymentOrderBook::Put(*store, *record);
            continue;
        }
        ++record->attempts;
        record->lastQueryMs = clock.NowMs();
        // Only pending orders are picked above, so one given up is not asked about again.
        if (record->attempts >= kRecoveryAttempts) record->state = OrderState::GivenUp;
        PaymentOrderBook::Put(*store, *record);
    }
}

// ---- Back key ----

namespace {
// Looks at the whole hierarchy, so an active panel under a hidden parent does not count as shown.
bool Up(const engine::Ref<engine::GameObject>& object) {
    const engine::GameObject* o = object.get();
    return o && o->activeInHierarchy();
}

engine::Ref<engine::GameObject> PickerObject() {
    const DurideCreditCard* form = DurideCreditCard::instance;
    TimePicker* picker = form ? form->timePicker.get() : nullptr;
    return picker ? engine::Ref<engine::GameObject>(&picker->gameObject()) : engine::Ref<engine::GameObject>();
}
}  // namespace

// Has to cover the same overlays as CloseTopOverlay(), which relies on this having been true.
bool PaymentCtrl::AnyOverlayShown() const {
    const PaymentCtrlCredit* card = GetComponent<PaymentCtrlCredit>();
    return Up(waitingObj) || Up(depositFailObj) || Up(paymentPanel) || Up(PickerObject()) ||
           (card && Up(card->creditCardPanel)) || Up(payPanelObj) || Up(storeObj);
}

bool PaymentCtrl::OwnsBackKey() const {
    if (!isActiveAndEnabled()) return false;  // nobody would close them: the page below may act
    return backKeyFrame_ == scene().time().frameCount() + 1 || AnyOverlayShown();
}

// Closes one overlay for each press, in the order of the checks below.
void PaymentCtrl::CloseTopOverlay() {
    // A running flow's waiting overlay stays until its reply: the key only goes no further.
    // Without a flow nothing will hide it, so the key does.
    if (Up(waitingObj)) {
        if (!FlowRunning()) Show(waitingObj, false);
        return;
    }
    if (Up(depositFailObj)) return Show(depositFailObj, false);
    if (Up(paymentPanel)) {
        // Leaves through closeAction so that the flow ends properly; merely hiding the panel would
        // leave it running.
        if (closeAction) {
            const auto action = closeAction;
            action();
        } else {
            Show(paymentPanel, false);
        }
        return;
    }
    if (const auto picker = PickerObject(); Up(picker)) {
        if (auto* p = picker->GetComponent<TimePicker>()) p->CloseAction();
        return;
    }
    if (PaymentCtrlCredit* card = GetComponent<PaymentCtrlCredit>(); card && Up(card->creditCardPanel))
        return Show(card->creditCardPanel, false);
    if (Up(payPanelObj)) return Show(payPanelObj, false);
    // Every other overlay has been ruled out by now, so the store is what remains.
    Show(storeObj, false);
}

// ---- Contact mail ----

std::string PaymentCtrl::ContactMailUrl() const {
    const engine::Device* device = engine::Services::main() ? engine::Services::main()->device : nullptr;
    const std::string version = device ? device->AppVersion() : "";
    const std::string name = device ? device->DeviceName() : "";
    // The address keeps its "@"; each side of it, the subject and the body are percent-encoded.
    const std::string& email = config.supportEmail;
    // The last "@" separates the domain, as a quoted local part may contain one too. Text without
    // any is encoded whole.
    const size_t at = email.rfind('@');
    const std::string address = at == std::string::npos
                                    ? payment_protocol::PercentEncode(email)
                                    : payment_protocol::PercentEncode(email.substr(0, at)) + "@" +
                                          payment_protocol::PercentEncode(email.substr(at + 1));
    const std::string subject = "Hello Tessaroo" + version;
    // A mailto body marks line breaks with CR LF, which become %0D%0A once encoded.
    const std::string body = "\r\nDevice:" + name + "\r\nSystem:" + version + "\r\n";
    return "mailto:" + address + "?subject=" + payment_protocol::PercentEncode(subject) +
           "&body=" + payment_protocol::PercentEncode(body);
}

void PaymentCtrl::OpenContactMail() {
    engine::Device* device = engine::Services::main() ? engine::Services::main()->device : nullptr;
    if (!device) return;
    if (config.supportEmail.empty()) {
        engine::Log::Warning(payments::kLog, "no support address is configured for the contact mail");
        return;
    }
    device->OpenUrl(ContactMailUrl());
}
