#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "payments/PaymentClock.hpp"
#include "payments/PaymentConfig.hpp"
#include "payments/PaymentFlow.hpp"
#include "platform/Ref.hpp"
#include "platform/Routine.hpp"
#include "platform/WebView.hpp"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

// The purchase of coin packs from the payment service, on the hosted payment
// page (docs/payments.md). Sits on one object with PaymentCtrlCredit (the
// card flow), which uses this controller's panels, web view and helpers.
//
// Scene links are set by whoever builds the screens, before the first frame;
// the app sets `config` (and tests `clock`) before the first frame too.
class PaymentCtrl : public PaymentFlow {
public:
    // One coin pack of the store.
    struct PayCapsule {
        engine::Ref<engine::Button> payBtn;
        int dollarAmount = 0;  // price, whole dollars
        int coinAmount = 0;    // coins credited when paid
        engine::Ref<engine::Text> dollarTxt;  // "$" + price
        engine::Ref<engine::Text> coinTxt;
    };

    static thread_local PaymentCtrl* instance;

    PaymentCtrl() : PaymentFlow(OrderKind::Web) {}

    PaymentConfig config;
    PaymentClock clock = PaymentClock::System();

    // Protocol settings, taken from `config` before the first frame.
    std::string realUrl, testUrl;
    bool isTest = false;  // honoured only with config.developerKeys
    std::string thisUrl;  // the base URL in use, from the first frame on
    std::string appKey, appSecret;

    std::vector<PayCapsule> payCapsuleArray;
    engine::Ref<engine::GameObject> storeObj;              // the coin store
    engine::Ref<engine::Button> storeBtn, storeCloseBtn;
    engine::Ref<engine::Text> playerCoinTxt_deposit;       // the balance in the store
    engine::Ref<engine::GameObject> payPanelObj;           // the purchase panel
    engine::Ref<engine::Text> depositTxt, depositCoinTxt, finalCoinTxt;  // "$" + price; coins; balance after
    engine::Ref<engine::Button> payButton_final, finalCloseBtn;
    engine::Ref<engine::GameObject> waitingObj;            // shown while a request is pending
    engine::Ref<engine::GameObject> paymentPanel;          // shown while the page is open
    std::unique_ptr<engine::WebView> currentWebView;       // the open page, or none
    engine::Ref<engine::Button> closeBtn;                  // its listeners go when a page opens; "btn_close" closes
    engine::Ref<engine::GameObject> depositFailObj;        // the failure panel
    engine::Ref<engine::Button> depositFailCloseBtn, contactUsBtn;

    int tokenAmount = 0;       // coins of the pack being ordered
    int shouldAddCoinNum = 0;  // coins of the pack open on the purchase panel
    // What closing the open page does: at most once per page, and only while it is open.
    std::function<void()> closeAction;
    std::function<void()> closeAction_fail;  // what a failed payment does to the open page
    std::function<void()> paySuccessAction;  // set by OpenPurchasePanel

    // ---- Protocol helpers (both flows) ----
    const std::string& GetThisUrl() const { return thisUrl; }
    // Whole seconds since 1970 UTC, an exact half rounding to even.
    int64_t GetTimeStamp() const;
    // 7 to 19 characters of [0-9a-z], from the system's secure generator.
    std::string GetNonce() const;
    // Milliseconds x 10^6 + six random digits; never repeats within a run.
    std::string OrderId();
    // "timestamp", "nonce", "app_key", "app_user_id", all strings, in that order.
    Json BaseJsonData() const;
    void AddSignature(Json& theJsonData) const;
    static std::string GetMD5Hash(const std::string& content);
    // The stored player number ("player_local_id"); 0 when absent.
    int64_t PlayerId() const;

    // The web order; its reply goes to PaySuccess.
    engine::Routine WebRequest(std::string theOrderId);

    // ---- The purchase ----
    void OpenPurchasePanel(int dollarCount, int coinCount, std::function<void()> afterClickAction);
    void StartRequest(int theMoneyAmount, int theTokenAmount);

    // True while a flow (web or card) runs: the pack, confirm and card buttons do nothing then.
    bool FlowRunning() const { return activeFlow_ != 0; }
    // Asks the service again about orders left pending (given up, or interrupted by a quit),
    // with back-off and a bound. Runs at the first frame and when the coin store opens.
    void RecoverOrders();
    bool Recovering() const { return recoveryCoroutine_.IsRunning(); }
    // Credits a pending order's coins once; false when it is not pending or the store refused.
    bool CreditOrder(const std::string& orderNo);

    // Whether the page may go to this address: https, or http on loopback when the service is there too.
    bool PageAddressAllowed(const std::string& url) const;
    // Whether the address is the service's return or cancel page.
    bool IsCloseAddress(const std::string& url) const;

    // The back key (Escape, on its release) while a payment overlay is up closes the topmost
    // one: the failure panel, the open page (as its close button), the expiry picker, the card
    // form, the purchase panel, the coin store. A running flow's waiting overlay keeps the key
    // and stays (one left up with no flow goes). The pages' own back key asks this first and
    // leaves the key alone when true: an overlay is up, or one was closed by this frame's key
    // (whichever of the two reads it first).
    bool OwnsBackKey() const;

    // The contact mail's address, as handed to the device.
    std::string ContactMailUrl() const;

    // Recovery: queries at most this many times, waiting twice as long each time.
    static constexpr int kRecoveryAttempts = 10;
    static constexpr int64_t kRecoveryFirstDelayMs = 5000;
    static constexpr int64_t kRecoveryMaxDelayMs = 10 * 60 * 1000;
    // Orders asked about per opening of the store (the longest waiting first), so a long backlog cannot flood the service.
    static constexpr size_t kRecoveryBatch = 8;
    static int64_t RecoveryDelayMs(int attempts);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    void OrderWithoutPage(const std::string& orderNo) override;
    void QueryTransportFailed(const std::string& reason) override;
    bool ClearsCloseButton() const override { return true; }

private:
    friend class PaymentFlow;
    // The view goes at the next frame: a page's own event may be what closes it.
    void RetireWebView();
    // Opens a page in a new view; its number, or 0 when there is no view to open.
    uint64_t OpenPage(const std::string& url);
    bool PageOpen(uint64_t page) const { return page != 0 && page == openPage_ && currentWebView != nullptr; }
    void OpenContactMail();
    bool AnyOverlayShown() const;
    void CloseTopOverlay();
    void ShowBalance();
    engine::Routine Recovery();
    void EnsurePlayerId();

    uint64_t activeFlow_ = 0;
    uint64_t nextFlow_ = 0;
    uint64_t openPage_ = 0;
    uint64_t nextPage_ = 0;
    int64_t lastOrderId_ = 0;
    uint64_t backKeyFrame_ = 0;  // frame number + 1 of the last back key the overlays took; 0: none
    std::vector<std::unique_ptr<engine::WebView>> retiredViews_;
    engine::RoutineHandle recoveryCoroutine_;
};

using PayCapsule = PaymentCtrl::PayCapsule;

namespace payments {
// Log category of the payment flows.
inline constexpr const char* kLog = "Payments";
// The HTTP header every request carries, the GET included.
inline constexpr const char* kContentType = "application/json;charset=utf-8";
inline constexpr double kRequestTimeoutSeconds = 20;
}  // namespace payments
