// Buying coins as a player does, end to end: the coin store on a headless scene,
// the local payment sandbox on loopback over real HTTP, and its page in a real
// WebKitGTK window whose buttons are pressed from a script.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "content/GameScene.hpp"
#include "payments/PaymentCtrl.hpp"
#include "platform/CurlHttp.hpp"
#include "platform/GameObject.hpp"
#include "platform/Services.hpp"
#include "platform/headless/RecordedDevice.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/webkit/WebKitTestHooks.hpp"
#include "platform/webkit/WebKitViews.hpp"
#include "tests/common/GameFixture.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"

namespace {

namespace hooks = engine::webkit_test;
using engine::GameObject;
using testing_support::Require;

const char* const kLevel = R"({"width": 5, "height": 5, "moveCount": 22, "firstStarScore": 300})";
constexpr int kPackDollars = 5;

class WebKitPurchase : public testing_support::GameTest {
protected:
    void SetUp() override {
        std::string error;
        views_ = engine::MakeWebKitViews(error);
        if (!views_) {
            const char* display = std::getenv("DISPLAY");
            if (!display || !*display) GTEST_SKIP() << error;
            FAIL() << "a display is set but WebKit views could not start: " << error;
        }
        std::random_device seed;
        dataFolder_ = std::filesystem::temp_directory_path() /
                      ("tessaroo-webkit-purchase-" + std::to_string(seed()) + std::to_string(seed()));
        payment_sandbox::PaymentSandbox::Options options;
        options.dataFolder = dataFolder_;
        ASSERT_TRUE(sandbox_.Start(options, error)) << error;

        engine::Services& services = *engine::Services::main();
        services.http = &http_;
        services.webViews = views_.get();
        services.device = &device_;

        PaymentConfig config;
        config.realUrl = config.testUrl = sandbox_.BaseUrl();
        config.appKey = sandbox_.appKey();
        config.appSecret = sandbox_.appSecret();
        config.returnPath = options.returnPath;
        config.cancelPath = options.cancelPath;
        config.embeddedSandbox = true;
        GameSceneOptions sceneOptions;
        sceneOptions.payment = config;
        sceneOptions.coinStore.sandbox = true;
        BuildGameScene(scene(), {Level(kLevel)}, sceneOptions);
        RunFrame();
        Require(RunUntil([&] { return PanelsIdle(); }, 600), "the menus never settled");
        // No polling while the page is open: only the window's own page starts (the return
        // or cancel page after the service's redirect) can end the purchase here.
        ctrl().pollLimit = 0;
    }

    void TearDown() override {
        // The scene goes first: its page and its calls in flight close while the services still exist.
        EndScene();
        sandbox_.Stop();
        std::error_code ignored;
        if (!dataFolder_.empty()) std::filesystem::remove_all(dataFolder_, ignored);
    }

    PaymentCtrl& ctrl() { return *PaymentCtrl::instance; }
    static bool Shown(const engine::Ref<GameObject>& object) { return object && object->activeInHierarchy(); }

    // Frames as the window runs them, with real time passing for the network and
    // WebKit; gives up after a few seconds of real time instead of hanging.
    bool PumpUntil(const std::function<bool()>& condition, double seconds = 8) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return condition();
    }
    void PumpFor(double seconds) {
        PumpUntil([] { return false; }, seconds);
    }

    // A press and release of the mouse on the object, then the popups' grow to its end.
    void Tap(const GameObject& object) {
        const engine::Vector2 at = object.GetComponent<engine::RectTransform>()->screenRect().center();
        backend().MouseDown(at);
        RunFrame();
        backend().MouseUp(at);
        RunFrames(20);
    }

    bool PageShownAt(const std::string& prefix) {
        engine::WebView* view = ctrl().currentWebView.get();
        return view && !hooks::IsLoading(*view) && hooks::CurrentAddress(*view).rfind(prefix, 0) == 0;
    }

    // From the Store page through the coin store and the pack to "Pay online", until the
    // service's page has loaded in the window. Returns the pack's coins.
    int OpenPaymentPage() {
        if (!Shown(ctrl().storeObj)) {
            ui().ShowPage("Store");
            Require(RunUntil([&] { return PanelsIdle(); }, 600), "the Store page never settled");
            GameObject* opener = scene().Find("CoinStoreButton");
            Require(opener != nullptr, "the Store page has no Coins button");
            Tap(*opener);
            Require(Shown(ctrl().storeObj), "the coin store did not open");
        }
        const PayCapsule* pack = nullptr;
        for (const PayCapsule& p : ctrl().payCapsuleArray)
            if (p.dollarAmount == kPackDollars) pack = &p;
        Require(pack != nullptr, "the store sells no $5 pack");
        const int coins = pack->coinAmount;
        Tap(pack->payBtn->gameObject());
        Require(Shown(ctrl().payPanelObj), "the pack did not open the purchase panel");
        GameObject* pay = scene().Find("PayOnlineButton");
        Require(pay != nullptr && pay->activeInHierarchy(), "the purchase panel shows no Pay online button");
        Tap(*pay);
        Require(PumpUntil([&] { return PageShownAt(sandbox_.BaseUrl() + "/pay/"); }),
                "the sandbox's page never finished loading in the window (address now: " +
                    (ctrl().currentWebView ? hooks::CurrentAddress(*ctrl().currentWebView) : std::string("no view")) +
                    ")");
        Require(!ctrl().payingOrderId.empty(), "the page is open without an order");
        return coins;
    }

    void Press(const std::string& buttonId) {
        hooks::RunJavaScript(*ctrl().currentWebView, "document.getElementById('" + buttonId + "').click()");
    }

    // After the page is gone: no window, no page panel, no waiting, no flow.
    void ExpectPageClosed() {
        EXPECT_EQ(ctrl().currentWebView, nullptr);
        EXPECT_FALSE(Shown(ctrl().paymentPanel));
        EXPECT_FALSE(Shown(ctrl().waitingObj));
        EXPECT_FALSE(ctrl().FlowRunning());
        EXPECT_TRUE(PumpUntil([] { return hooks::LiveWebKitObjects() == 0; }, 3)) << "the page's window is still alive";
    }

    engine::CurlHttpClient http_;
    engine::RecordedDevice device_;
    std::unique_ptr<engine::WebViews> views_;
    payment_sandbox::PaymentSandbox sandbox_;
    std::filesystem::path dataFolder_;
};

TEST_F(WebKitPurchase, PayingOnThePageCreditsThePackOnceAndCancellingCreditsNothing) {
    const int start = shop().GetCurrentCoin();

    // Paid on the page: its return page closes it, and the paid order credits the pack.
    const int coins = OpenPaymentPage();
    const std::string paidOrder = ctrl().payingOrderId;
    EXPECT_EQ(sandbox_.OrderState(paidOrder), "pending");
    EXPECT_TRUE(Shown(ctrl().paymentPanel));
    Press("pay");
    ASSERT_TRUE(PumpUntil([&] { return shop().GetCurrentCoin() != start; }))
        << "no coins came; the order is " << sandbox_.OrderState(paidOrder);
    EXPECT_EQ(shop().GetCurrentCoin(), start + coins);
    EXPECT_EQ(sandbox_.OrderState(paidOrder), "paid");
    ExpectPageClosed();
    EXPECT_FALSE(Shown(ctrl().payPanelObj));
    EXPECT_FALSE(Shown(ctrl().depositFailObj));
    EXPECT_EQ(ctrl().playerCoinTxt_deposit->text, std::to_string(start + coins));
    // The polling and the queries after the close both saw it paid: none may credit it again.
    PumpFor(3);
    EXPECT_EQ(shop().GetCurrentCoin(), start + coins);

    // A second purchase, cancelled on the page: it closes, fails, and nothing is credited.
    OpenPaymentPage();
    const std::string cancelledOrder = ctrl().payingOrderId;
    EXPECT_NE(cancelledOrder, paidOrder);
    Press("cancel");
    ASSERT_TRUE(PumpUntil([&] { return !ctrl().FlowRunning(); }))
        << "the flow did not end; the order is " << sandbox_.OrderState(cancelledOrder);
    ExpectPageClosed();
    EXPECT_EQ(sandbox_.OrderState(cancelledOrder), "failed");
    EXPECT_TRUE(Shown(ctrl().depositFailObj)) << "the player is told no coins were added";
    PumpFor(2);
    EXPECT_EQ(shop().GetCurrentCoin(), start + coins);
    EXPECT_EQ(sandbox_.counters().Orders("paid"), 1);
}

}  // namespace
