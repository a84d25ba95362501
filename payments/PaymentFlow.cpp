/*
 * Carries a payment from the order reply to paid, failed or given up, for both the web and the
 * card flow. PaySuccess sorts the reply: a page is recorded and opened while DetectPay polls, and
 * an order without a page goes to the subclass. Closing the page moves the stage from PageOpen to
 * Confirming and starts a final query, with one more if the order is still pending. Each query
 * answer passes through HandleQueryReply, where the stage decides whether to carry on or give up.
 * The running flow's number is shared through the purchase controller and is checked again after
 * each request's wait, since the flow may have ended meanwhile. An order must be in the store
 * before its page opens or it is queried, because crediting and recovery work from that record.
 */
#include "payments/PaymentFlow.hpp"

#include "payments/PaymentCtrl.hpp"
#include "payments/PaymentProtocol.hpp"
#include "payments/PaymentReplies.hpp"
#include "platform/GameObject.hpp"
#include "platform/HttpAwait.hpp"
#include "platform/Log.hpp"
#include "platform/Preferences.hpp"
#include "platform/Services.hpp"
#include "platform/WebView.hpp"
#include "platform/ui/Button.hpp"

namespace {

// A panel that is not linked or no longer exists is skipped, so the flow goes on without it.
void Show(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.get()) o->SetActive(shown);
}

// Null when there are no services. RecordOrder then refuses the order, Paid reports it as not
// credited, and Failed and GiveUp skip their update.
engine::Preferences* Store() { return engine::Services::main() ? &engine::Services::main()->Prefs() : nullptr; }

engine::HttpClient* Http() { return engine::Services::main() ? engine::Services::main()->http : nullptr; }

}  // namespace

PaymentCtrl* PaymentFlow::Ctrl() { return PaymentCtrl::instance; }

bool PaymentFlow::BeginFlow(int coins) {
    PaymentCtrl* ctrl = Ctrl();
    if (!ctrl || ctrl->FlowRunning()) return false;
    StopQueries();
    // Incremented before use, so a flow's number is never 0, the value that means none, and an
    // ended flow's number is not handed out again.
    ctrl->activeFlow_ = ++ctrl->nextFlow_;
    flowId_ = ctrl->activeFlow_;
    flowCoins_ = coins;
    stage_ = Stage::Ordering;
    payingOrderId.clear();
    return true;
}

void PaymentFlow::EndFlow() {
    PaymentCtrl* ctrl = Ctrl();
    // Frees the shared slot only if this flow still holds it, so a second call, or one from the
    // other controller, cannot end someone else's flow.
    if (ctrl && flowId_ != 0 && ctrl->activeFlow_ == flowId_) ctrl->activeFlow_ = 0;
    flowId_ = 0;
    stage_ = Stage::Idle;
    // Called from inside one of these at times: a routine stopped from inside only ends at its next wait.
    StopQueries();
}

void PaymentFlow::StopQueries() {
    StopRoutine(orderCoroutine_);
    StopRoutine(detectPayCoroutine);
    StopRoutine(afterPayCoroutine);
    StopRoutine(countdownCoroutine_);
}

void PaymentFlow::OnDisable() {
    // Hidden: the routines are gone. A pending order stays in the store for recovery.
    PaymentCtrl* ctrl = Ctrl();
    if (ctrl && flowId_ != 0 && ctrl->activeFlow_ == flowId_) ctrl->activeFlow_ = 0;
    flowId_ = 0;
    stage_ = Stage::Idle;
}

// The order number is compared as well as the flow, so a reply for an earlier order is dropped
// even when the same controller is running a new one.
bool PaymentFlow::IsRunningOrder(const std::string& orderNo) const {
    const PaymentCtrl* ctrl = Ctrl();
    return ctrl && flowId_ != 0 && ctrl->activeFlow_ == flowId_ && orderNo == payingOrderId;
}

void PaymentFlow::ShowOrderFailure() {
    if (PaymentCtrl* ctrl = Ctrl()) {
        Show(ctrl->depositFailObj, true);
        Show(ctrl->waitingObj, false);
    }
    EndFlow();
}

engine::Routine PaymentFlow::ReceiveOrderReply(std::shared_ptr<engine::HttpCall> call, uint64_t flow) {
    co_await engine::AwaitHttp(call);
    // If flow 3 ended during the wait and flow 4 began, flowId_ is 4 and this reply is ignored.
    // The stage check drops a reply that arrives once the order step is over.
    if (flowId_ != flow || stage_ != Stage::Ordering) co_return;
    const engine::HttpResponse& response = call->response();
    if (response.failed()) {
        engine::Log::Error(payments::kLog, "web err " + response.error);
        ShowOrderFailure();
        co_return;
    }
    // With exceptions turned off, a malformed body becomes a discarded value, which PaySuccess
    // handles as a bad reply instead of the parse throwing here.
    PaySuccess(Json::parse(response.body, nullptr, false));
}

// Saved before the player can pay, so a quit in the middle of a payment still leaves a pending
// order for recovery to ask about. The coins come from flowCoins_, fixed at confirmation, not from
// the pack open now.
bool PaymentFlow::RecordOrder(const std::string& orderNo) {
    PaymentCtrl* ctrl = Ctrl();
    engine::Preferences* store = Store();
    PaymentOrder order;
    order.orderNo = orderNo;
    order.coins = flowCoins_;
    order.kind = kind_;
    order.lastQueryMs = ctrl ? ctrl->clock.NowMs() : 0;
    if (!store || !PaymentOrderBook::Put(*store, order)) {
        engine::Log::Error(payments::kLog, "the order could not be saved, so it is not paid for now");
        ShowOrderFailure();
        return false;
    }
    return true;
}

void PaymentFlow::PaySuccess(const Json& theJsonData) {
    PaymentCtrl* ctrl = Ctrl();
    if (!ctrl || flowId_ == 0 || stage_ != Stage::Ordering) return;  // no longer this flow's reply
    payments::OrderReply reply;
    std::string error;
    if (!payments::ReadOrderReply(theJsonData, reply, error)) {
        engine::Log::Error(payments::kLog, "web err " + error);
        ShowOrderFailure();
        return;
    }
    switch (reply.kind) {
        case payments::OrderReply::Kind::Page:
            // Checked before RecordOrder, so an order whose page is refused leaves no pending
            // record behind.
            if (!ctrl->PageAddressAllowed(reply.url)) {
                engine::Log::Error(payments::kLog, "web err the payment page's address is not one the game opens");
                ShowOrderFailure();
                return;
            }
            payingOrderId = reply.orderNo;
            if (!RecordOrder(reply.orderNo)) return;
            OpenPayPanel(reply.url);
            return;
        case payments::OrderReply::Kind::NoPage:
            OrderWithoutPage(reply.orderNo);
            return;
        case payments::OrderReply::Kind::Refused:
            ShowOrderFailure();
            return;
    }
}

void PaymentFlow::OpenPayPanel(const std::string& theUrl) {
    PaymentCtrl* ctrl = Ctrl();
    if (!ctrl) return;
    const uint64_t page = ctrl->OpenPage(theUrl);
    if (page == 0) {
        engine::Log::Error(payments::kLog, "web err there is no web view to show the payment page in");
        ShowOrderFailure();
        return;
    }
    // Set before polling starts: in this stage a pending or failed query neither starts the
    // countdown nor gives up, because the next poll asks again.
    stage_ = Stage::PageOpen;
    StartDetectPay();
    Show(ctrl->waitingObj, false);
    Show(ctrl->paymentPanel, true);
    if (ClearsCloseButton() && ctrl->closeBtn) ctrl->closeBtn->RemoveAllListeners();

    // The hooks are kept in the purchase controller and may be called after this component is
    // gone, so they hold a Ref and test it instead of capturing a bare pointer.
    const engine::Ref<PaymentFlow> self(this);
    ctrl->closeAction = [self, page] {
        PaymentFlow* flow = self.get();
        PaymentCtrl* c = Ctrl();
        // The hook stays set after its page has gone, and the page number is what makes a late
        // call do nothing, even when a newer page is open.
        if (!flow || !c || !c->PageOpen(page)) return;  // once per page, and only while it is open
        flow->StopRoutine(flow->detectPayCoroutine);
        c->RetireWebView();
        Show(c->waitingObj, true);
        Show(c->paymentPanel, false);
        flow->retryTime = 1;
        // The stage must change before the query starts: an answer handled as PageOpen would leave
        // a pending order waiting for a poll that has just been stopped.
        flow->stage_ = Stage::Confirming;
        flow->AfterPayRequest();
    };
    // Only takes the page down. The payment's outcome is already known, so no query follows, and
    // Failed ends the flow right after calling this.
    ctrl->closeAction_fail = [self, page] {
        PaymentFlow* flow = self.get();
        PaymentCtrl* c = Ctrl();
        if (!flow || !c || !c->PageOpen(page)) return;
        flow->StopRoutine(flow->detectPayCoroutine);
        c->RetireWebView();
        Show(c->paymentPanel, false);
    };
}

void PaymentFlow::Confirm() {
    PaymentCtrl* ctrl = Ctrl();
    if (!ctrl) return;
    stage_ = Stage::Confirming;
    Show(ctrl->waitingObj, true);
    retryTime = 1;
    AfterPayRequest();
}

void PaymentFlow::StartDetectPay() {
    StopRoutine(detectPayCoroutine);
    detectPayCoroutine = StartRoutine(DetectPay());
}

// Each query is awaited before the next 2 s wait, so polls do not overlap and slow replies stretch
// the total: 450 polls take at least 900 s. Reaching the limit does not close the page, and
// closing it still starts the final query.
engine::Routine PaymentFlow::DetectPay() {
    // Real time: a paused game must not stop a payment.
    for (int polls = 0; polls < pollLimit; ++polls) {
        co_await engine::Wait::RealSeconds(2);
        co_await AfterPayWebRequest(payingOrderId);
    }
}

void PaymentFlow::AfterPayRequest() {
    StopRoutine(afterPayCoroutine);
    afterPayCoroutine = StartRoutine(AfterPayWebRequest(payingOrderId));
}

// Used by the polling and by the final queries alike. The order number is taken by value because
// payingOrderId can be cleared by a new flow while this routine waits.
engine::Routine PaymentFlow::AfterPayWebRequest(std::string theOrderId) {
    PaymentCtrl* ctrl = Ctrl();
    if (!ctrl || !IsRunningOrder(theOrderId)) co_return;
    Json members = ctrl->BaseJsonData();
    members["order_no"] = theOrderId;
    ctrl->AddSignature(members);
    engine::HttpRequest request;
    request.method = "GET";
    request.url = ctrl->GetThisUrl() + "/api/v1/client/orders/query?" + payment_protocol::QueryText(members);
    request.headers = {{"Content-Type", payments::kContentType}};
    request.timeoutSeconds = payments::kRequestTimeoutSeconds;
    engine::HttpClient* http = Http();
    if (!http) {
        QueryTransportFailed("no HTTP client");
        // The virtual call before this only reports the error; QueryFailed decides by stage
        // whether the flow ends.
        QueryFailed();
        co_return;
    }
    const std::shared_ptr<engine::HttpCall> call = http->Send(std::move(request));
    co_await engine::AwaitHttp(call);
    if (!IsRunningOrder(theOrderId)) co_return;  // the flow moved on: this reply is dropped
    const engine::HttpResponse& response = call->response();
    if (response.failed()) {
        QueryTransportFailed(response.error);
        QueryFailed();
        co_return;
    }
    HandleQueryReply(theOrderId, Json::parse(response.body, nullptr, false));
}

void PaymentFlow::AfterPaySuccess(const Json& theJsonData) {
    if (IsRunningOrder(payingOrderId)) HandleQueryReply(payingOrderId, theJsonData);
}

void PaymentFlow::QueryFailed() {
    PaymentCtrl* ctrl = Ctrl();
    if (ctrl) Show(ctrl->waitingObj, false);
    // While the page is open the polling goes on; after it closed nothing more is asked.
    if (stage_ == Stage::Confirming) GiveUp();
}

void PaymentFlow::HandleQueryReply(const std::string& orderNo, const Json& reply) {
    PaymentCtrl* ctrl = Ctrl();
    if (!ctrl || !IsRunningOrder(orderNo)) return;
    payments::QueryReply answer;
    std::string error;
    if (!payments::ReadQueryReply(reply, answer, error)) {
        engine::Log::Error(payments::kLog, "web err " + error);
        QueryFailed();
        return;
    }
    // A well-formed reply that gives no answer about the order shows the failure panel, yet the
    // order stays pending in the store. With the page open the polling continues; in Confirming
    // the flow ends.
    if (!answer.answered) {
        Show(ctrl->waitingObj, false);
        Show(ctrl->depositFailObj, true);
        if (stage_ == Stage::Confirming) GiveUp();
        return;
    }
    switch (payments::StatusOf(answer.status)) {
        case payments::OrderStatus::Paid:
            Paid(orderNo);
            return;
        case payments::OrderStatus::Pending:
            engine::Log::Warning(payments::kLog, "wait for more time");
            // The countdown has its own handle because it ends by calling AfterPayRequest, which
            // stops the query routine that received this answer.
            if (stage_ != Stage::PageOpen) {
                StopRoutine(countdownCoroutine_);
                countdownCoroutine_ = StartRoutine(AfterPayCountdown());
            }
            return;
        case payments::OrderStatus::Failed:
            Failed(orderNo);
            return;
    }
}

// retryTime is 1 when confirming starts. The first pending answer takes it to 0 and asks again
// after 1.5 s; a second pending answer finds 0 and gives up, so two queries are made at most.
engine::Routine PaymentFlow::AfterPayCountdown() {
    if (retryTime <= 0) {
        if (PaymentCtrl* ctrl = Ctrl()) Show(ctrl->waitingObj, false);
        GiveUp();
        co_return;
    }
    --retryTime;
    co_await engine::Wait::RealSeconds(1.5);
    StopRoutine(afterPayCoroutine);
    AfterPayRequest();
}

void PaymentFlow::Paid(const std::string& orderNo) {
    PaymentCtrl* ctrl = Ctrl();
    // The result is not used, because false also covers an order that was already credited. The
    // record read back below decides: Credited counts as success whoever credited it.
    ctrl->CreditOrder(orderNo);
    engine::Preferences* store = Store();
    const auto record = store ? PaymentOrderBook::Find(*store, orderNo) : std::nullopt;
    StopRoutine(detectPayCoroutine);
    Show(ctrl->waitingObj, false);
    Show(ctrl->paymentPanel, false);
    ctrl->RetireWebView();
    if (!record || record->state != OrderState::Credited) {
        // The store did not take it: the order stays pending and is credited when asked about again.
        engine::Log::Error(payments::kLog, "a paid order could not be credited now; it will be asked about again");
        Show(ctrl->depositFailObj, true);
        EndFlow();
        return;
    }
    engine::Log::Warning(payments::kLog, "pay success !!");
    if (ctrl->paySuccessAction) {
        // Runs a copy, so the action may replace or clear paySuccessAction without destroying the
        // function being executed.
        const auto action = ctrl->paySuccessAction;
        action();
    }
    OnPaid();
    Show(ctrl->payPanelObj, false);
    ctrl->ShowBalance();
    // Last on purpose: until the slot is freed FlowRunning stays true, so the pack, confirm and
    // card buttons do nothing while the panels are being settled.
    EndFlow();
}

void PaymentFlow::Failed(const std::string& orderNo) {
    PaymentCtrl* ctrl = Ctrl();
    if (engine::Preferences* store = Store()) {
        // Only a pending record may become failed, so a late failure answer cannot overwrite an
        // order that was already credited.
        if (auto record = PaymentOrderBook::Find(*store, orderNo); record && record->state == OrderState::Pending) {
            record->state = OrderState::Failed;
            record->lastQueryMs = ctrl->clock.NowMs();
            PaymentOrderBook::Put(*store, *record);
        }
    }
    Show(ctrl->waitingObj, false);
    Show(ctrl->depositFailObj, true);
    engine::Log::Warning(payments::kLog, "pay fail !!");
    // Closes the page if it is still open. When the failure arrives after closing, or for an order
    // that had no page, the hook finds its page gone and does nothing.
    if (ctrl->closeAction_fail) {
        const auto action = ctrl->closeAction_fail;
        action();
    }
    EndFlow();
}

// Touches no panel: each caller hides the waiting overlay first. Only the time of the last query
// is updated, and only while the record is still pending.
void PaymentFlow::GiveUp() {
    // The order stays pending in the store; the coin store's next opening (or the next start) asks again.
    PaymentCtrl* ctrl = Ctrl();
    engine::Preferences* store = Store();
    if (ctrl && store && !payingOrderId.empty()) {
        if (auto record = PaymentOrderBook::Find(*store, payingOrderId); record && record->state == OrderState::Pending) {
            record->lastQueryMs = ctrl->clock.NowMs();
            PaymentOrderBook::Put(*store, *record);
        }
    }
    EndFlow();
}
