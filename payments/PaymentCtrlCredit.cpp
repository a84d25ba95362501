/*
 * Builds, signs and sends the card order, then leaves the reply to the shared flow in PaymentFlow.
 * SetBtnClick arms the buttons; a confirming press goes to StartRequest_credit, which claims the
 * single flow slot before starting WebRequest_credit. That routine gathers the form's fields and
 * the price, posts them once and waits in ReceiveOrderReply. A reply without a page comes back
 * here through OrderWithoutPage, which records the order before any query is made. The panels,
 * clock and signing belong to the purchase controller, so without one nothing is ordered.
 */
#include "payments/PaymentCtrlCredit.hpp"

#include <ctime>

#include "payments/DurideCreditCard.hpp"
#include "payments/PaymentCtrl.hpp"
#include "platform/Crypto.hpp"
#include "platform/GameObject.hpp"
#include "platform/HttpAwait.hpp"
#include "platform/Log.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/ui/Button.hpp"

thread_local PaymentCtrlCredit* PaymentCtrlCredit::instance = nullptr;

namespace {
const bool kRegistered = (engine::Scene::AddStaticReset([] { PaymentCtrlCredit::instance = nullptr; }), true);

void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

// Replaces the listeners instead of adding one. SetBtnClick can run again for another pack, and a
// listener left from the earlier call would order at the old price as well.
void Wire(const engine::Ref<engine::Button>& button, std::function<void()> listener) {
    if (engine::Button* b = button.get()) {
        b->RemoveAllListeners();
        b->AddListener(std::move(listener));
    }
}
}  // namespace

void PaymentCtrlCredit::OnCreate() { instance = this; }

void PaymentCtrlCredit::OnDestroy() {
    // Clears the pointer only if it is still this object's, so a successor that has already
    // registered itself is kept.
    if (instance == this) instance = nullptr;
}

void PaymentCtrlCredit::SetBtnClick(int dollarCount) {
    Wire(payButton_openCredit, [this] {
        const PaymentCtrl* ctrl = Ctrl();
        if (ctrl && !ctrl->FlowRunning()) Show(creditCardPanel, true);
    });
    Wire(payButton_Credit, [this, dollarCount] {
        const PaymentCtrl* ctrl = Ctrl();
        if (ctrl && !ctrl->FlowRunning()) StartRequest_credit(dollarCount);
    });
    Wire(finalCloseBtn_credit, [this] { Show(creditCardPanel, false); });
}

void PaymentCtrlCredit::StartRequest_credit(int theMoneyAmount) {
    // BeginFlow also sets flowId_, which WebRequest_credit reads, so it has to succeed before the
    // routine is created.
    PaymentCtrl* ctrl = Ctrl();
    // The coins are those of the pack confirmed now, kept with the order whatever opens later.
    if (!ctrl || !BeginFlow(ctrl->shouldAddCoinNum)) return;
    beforeRetryTime = 1;  // one card order per confirmation: the card is never sent twice
    Show(ctrl->waitingObj, true);
    moneyAmount = theMoneyAmount;
    orderCoroutine_ = StartRoutine(WebRequest_credit(OrderId_credit()));
}

std::string PaymentCtrlCredit::TimeNormal(int theNum) {
    return theNum < 10 ? "0" + std::to_string(theNum) : std::to_string(theNum);
}

std::string PaymentCtrlCredit::OrderId_credit() const {
    const PaymentCtrl* ctrl = Ctrl();
    const PaymentClock clock = ctrl ? ctrl->clock : PaymentClock::System();
    const int64_t ms = clock.NowMs();  // read once, so the parts cannot straddle a second
    // Rounds down for times before 1970 too: -1 ms gives (-1 - 999) / 1000 = -1, where plain
    // division would give 0.
    const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const uint64_t random = 1'000'000 + engine::SecureRandomBelow(9'000'000);
    // tm_year counts from 1900 and tm_mon from 0. A clock at 1700000000000 ms gives
    // "20231114-221320-", then seven random digits, a dash and the player number.
    return std::to_string(utc.tm_year + 1900) + TimeNormal(utc.tm_mon + 1) + TimeNormal(utc.tm_mday) + "-" +
           TimeNormal(utc.tm_hour) + TimeNormal(utc.tm_min) + TimeNormal(utc.tm_sec) + "-" + std::to_string(random) +
           "-" + std::to_string(ctrl ? ctrl->PlayerId() : 0);
}

engine::Routine PaymentCtrlCredit::WebRequest_credit(std::string theOrderId) {
    PaymentCtrl* ctrl = Ctrl();
    if (!ctrl) co_return;
    // Copied before the wait: a flow started later has another number, and ReceiveOrderReply
    // compares the two to drop a late reply.
    const uint64_t flow = flowId_;
    DurideCreditCard* form = DurideCreditCard::instance;
    const auto field = [](const engine::Ref<DurideCreditCardCapsule>& capsule) {
        DurideCreditCardCapsule* c = capsule.get();
        return c ? c->text() : std::string();
    };
    Json members = ctrl->BaseJsonData();
    members["app_order_id"] = theOrderId;
    members["amount"] = std::to_string(moneyAmount);
    members["card_number"] = form ? field(form->capsule_cardNum) : "";
    members["country"] = "US";
    members["cvc"] = form ? field(form->capsule_cvc) : "";
    members["year"] = form ? form->year : "";
    members["month"] = form ? form->month : "";
    members["first_name"] = form ? field(form->capsule_firstName) : "";
    members["last_name"] = form ? field(form->capsule_lastName) : "";
    members["email"] = form ? field(form->capsule_email) : "";
    members["callback_url"] = "http://127.0.0.1";
    // Signed once all the members are in place; one added after this call would not be covered by
    // the signature.
    ctrl->AddSignature(members);

    engine::HttpClient* http = engine::Services::main() ? engine::Services::main()->http : nullptr;
    if (!http) {
        engine::Log::Error(payments::kLog, "web err no HTTP client");
        // Leaves before ClearFields, so the player's entries stay in the form when nothing was
        // sent.
        ShowOrderFailure();
        co_return;
    }
    engine::HttpRequest request;
    request.method = "POST";
    request.url = ctrl->GetThisUrl() + "/api/v1/payments/credit_card";
    request.headers = {{"Content-Type", payments::kContentType}};
    // The replace handler turns invalid UTF-8 in typed text into U+FFFD; the default handler would
    // throw out of the routine.
    request.body = members.dump(-1, ' ', false, Json::error_handler_t::replace);
    request.timeoutSeconds = payments::kRequestTimeoutSeconds;
    members = Json();  // the card details live on only in the request being sent
    const auto call = http->Send(std::move(request));
    if (form) form->ClearFields();

    co_await ReceiveOrderReply(call, flow);
}

void PaymentCtrlCredit::OrderWithoutPage(const std::string& orderNo) {
    // Accepted without a page: it may be charged already, so it is confirmed by its
    // number (queries only) and never ordered again with the card.
    if (orderNo.empty()) {
        engine::Log::Error(payments::kLog, "web err card order reply without data.order_no");
        ShowOrderFailure();
        return;
    }
    payingOrderId = orderNo;
    // On refusal RecordOrder has already shown the failure panel and ended the flow, so there is
    // nothing to undo here.
    if (!RecordOrder(orderNo)) return;
    Confirm();
}

void PaymentCtrlCredit::QueryTransportFailed(const std::string& reason) {
    engine::Log::Error(payments::kLog, "web err " + reason);
}

// Called from Paid only, so a failed or abandoned payment does not hide the card form.
void PaymentCtrlCredit::OnPaid() { Show(creditCardPanel, false); }
