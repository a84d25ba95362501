#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "payments/PaymentOrders.hpp"
#include "platform/Component.hpp"
#include "platform/Routine.hpp"

class PaymentCtrl;
namespace engine {
class HttpCall;
}

// What the web flow (PaymentCtrl) and the card flow (PaymentCtrlCredit) share
// once the service has accepted an order: the page, the polling while it is
// open, the one or two queries after it closes, and the reply handling. Both
// use the purchase controller's panels, web view and close hooks; each owns
// its own order state and routines.
//
// A flow runs from a confirmation to paid, failed or given up; only one runs
// at a time across both controllers (PaymentCtrl::FlowRunning). Replies for an
// order that is no longer the running flow's are dropped. Coins are credited
// only through the order record (PaymentOrderBook): pending -> credited, in the
// same store batch as the balance, so no reply, page event or close credits twice.
class PaymentFlow : public engine::Component {
public:
    using Json = nlohmann::ordered_json;
    enum class Stage { Idle, Ordering, PageOpen, Confirming };

    int beforeRetryTime = 0;      // order attempts left
    int retryTime = 0;            // extra queries after the page closed; 1 on close
    int moneyAmount = 0;          // price of the pack being ordered, whole dollars
    std::string payingOrderId;    // the service's order number of the running order
    engine::RoutineHandle detectPayCoroutine;  // the polling, or none
    engine::RoutineHandle afterPayCoroutine;   // the last query started on close or by the countdown
    int pollLimit = 450;          // polls of one open page: 15 minutes at one every 2 s

    // The order reply (a parsed body; anything but an object is a bad reply).
    void PaySuccess(const Json& theJsonData);
    void OpenPayPanel(const std::string& theUrl);
    void StartDetectPay();
    // Forever, up to pollLimit: 2 s of real time, then one query.
    engine::Routine DetectPay();
    void AfterPayRequest();
    engine::Routine AfterPayWebRequest(std::string theOrderId);
    engine::Routine AfterPayCountdown();
    // A query reply for the running order.
    void AfterPaySuccess(const Json& theJsonData);

    Stage stage() const { return stage_; }
    OrderKind orderKind() const { return kind_; }
    // Coins the running order credits when paid (fixed at its confirmation).
    int orderCoins() const { return flowCoins_; }

protected:
    explicit PaymentFlow(OrderKind kind) : kind_(kind) {}
    void OnDisable() override;

    static PaymentCtrl* Ctrl();
    // Starts a flow for `coins` if none runs anywhere; false otherwise.
    bool BeginFlow(int coins);
    // Ends this controller's flow: its routines stop (unless called from one, which ends by itself).
    void EndFlow();
    bool IsRunningOrder(const std::string& orderNo) const;

    // The order reply was accepted without a page ("status" "1", another step).
    virtual void OrderWithoutPage(const std::string& orderNo) = 0;
    // A query failed at the transport level: logs it or not. The rest is common.
    virtual void QueryTransportFailed(const std::string& reason) = 0;
    // Extra work when paid (the card form hides) and before the page opens.
    virtual void OnPaid() {}
    virtual bool ClearsCloseButton() const = 0;

    void ShowOrderFailure();
    // Waits for the answer to this flow's order request and hands it to PaySuccess;
    // a transport or HTTP failure shows the failure panel. A flow ended meanwhile drops it.
    engine::Routine ReceiveOrderReply(std::shared_ptr<engine::HttpCall> call, uint64_t flow);
    // Records the order as pending; false (failure panel shown) when the store refused it.
    bool RecordOrder(const std::string& orderNo);
    void Confirm();  // the page is gone or never came: one query now, one 1.5 s later if pending

    Stage stage_ = Stage::Idle;
    uint64_t flowId_ = 0;
    int flowCoins_ = 0;
    engine::RoutineHandle orderCoroutine_;  // the order request being sent

private:
    void HandleQueryReply(const std::string& orderNo, const Json& reply);
    // A query gave nothing usable: the order stays pending; after the page closed, nothing follows.
    void QueryFailed();
    void Paid(const std::string& orderNo);
    void Failed(const std::string& orderNo);
    void GiveUp();
    void StopQueries();

    OrderKind kind_;
    engine::RoutineHandle countdownCoroutine_;
};
