#pragma once
// A bare scene with what the payment controllers link to: the coin store with
// two packs, the purchase panel, the waiting overlay, the page panel, the
// failure panel, the card form with its expiry picker, a shop, and scripted
// HTTP, web views and device. The clock is the test's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "menus/Shop.hpp"
#include "payments/CustomScroll.hpp"
#include "payments/DurideCreditCard.hpp"
#include "payments/PaymentCtrl.hpp"
#include "payments/PaymentCtrlCredit.hpp"
#include "payments/TimePicker.hpp"
#include "payments/WaitingAnimation.hpp"
#include "platform/GameObject.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Services.hpp"
#include "platform/headless/RecordedDevice.hpp"
#include "platform/headless/ScriptedHttp.hpp"
#include "platform/headless/ScriptedWebViews.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/InputField.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/Scene.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "tests/common/SceneFixture.hpp"

namespace payments_test {

using Json = nlohmann::ordered_json;

inline constexpr const char* kService = "https://pay.test";
inline constexpr const char* kShopKey = "TestShop";
inline constexpr const char* kWebOrderPath = "/api/v1/payments/paypal";
inline constexpr const char* kCardOrderPath = "/api/v1/payments/credit_card";
inline constexpr const char* kQueryPath = "/api/v1/client/orders/query?";

inline PaymentConfig TestConfig(const std::string& base = kService) {
    PaymentConfig config;
    config.realUrl = config.testUrl = base;
    config.appKey = "K3y0123456789abc";
    config.appSecret = "0123456789abcdef0123456789abcdef";
    config.supportEmail = "help@tessaroo.test";
    return config;
}

inline Json PageReply(const std::string& orderNo, const std::string& url = "") {
    return Json{{"status", "1"},
                {"data", {{"step", "webview"}, {"order_no", orderNo}, {"url", url.empty() ? std::string(kService) + "/pay/" + orderNo : url}}}};
}
inline Json NoPageReply(const std::string& orderNo = "") {
    Json data = {{"step", "pending"}};
    if (!orderNo.empty()) data["order_no"] = orderNo;
    return Json{{"status", "1"}, {"data", data}};
}
inline Json QueryReply(const Json& status) { return Json{{"status", "1"}, {"data", {{"status", status}}}}; }

// The query's members, decoded, in order.
std::vector<std::pair<std::string, std::string>> QueryMembers(const std::string& url);

// The scene fixture, keeping the payments log's warnings too; the game can be
// started again on a new scene over the same store.
class PaymentTest : public testing_support::SceneTest {
protected:
    PaymentTest();
    // Before the members below go: the scene's components hold them.
    ~PaymentTest() override { EndScene(); }

    // Frames until `done` holds, against a real server: a failure after capSeconds of real time.
    bool RunReal(const std::function<bool()>& done, double capSeconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(capSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "still waiting after " << capSeconds << " s of real time";
                return false;
            }
            RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Warning lines of the payments log since the test began.
    const std::vector<std::string>& Warnings() const { return warnings_; }

    engine::MemoryPreferences prefs;
    engine::Preferences* store = &prefs;  // what the scene's services use; set before Build
    engine::ScriptedHttpClient http;
    engine::HttpClient* httpClient = &http;  // what the scene's services use; set before Build
    engine::ScriptedWebViews views;
    engine::RecordedDevice device{"Test Phone", "1.2.3"};
    int64_t nowMs = 1767225600000;  // 2026-01-01 00:00:00 UTC when the scene began
    int localYear = 2031;

    // Runs on the new controller before the first frame (settings the app sets then).
    std::function<void(PaymentCtrl&)> beforeFirstFrame;

    engine::Services* services = nullptr;
    Shop* shop = nullptr;
    PaymentCtrl* ctrl = nullptr;
    PaymentCtrlCredit* card = nullptr;
    DurideCreditCard* form = nullptr;
    TimePicker* picker = nullptr;
    engine::GameObject* canvas = nullptr;
    engine::GameObject* btnClose = nullptr;  // "btn_close" in the middle of the screen
    std::vector<engine::Button*> packButtons;

    // The scene, started with one frame. Balance 120 unless a record is stored first.
    void Build(const PaymentConfig& config = TestConfig(), int balance = 120);
    // The same controllers on a new scene over the same store: the game started again.
    void Restart(const PaymentConfig& config = TestConfig());

    engine::GameObject& Panel(const std::string& name, engine::GameObject* parent);
    engine::Button& MakeButton(const std::string& name, engine::GameObject* parent);
    engine::Text& MakeText(const std::string& name, engine::GameObject* parent);
    DurideCreditCardCapsule& Field(const std::string& name, engine::GameObject* parent);
    CustomScroll& Wheel(const std::string& name, engine::GameObject* parent);

    // Opens pack i on the purchase panel and confirms it.
    void BuyPack(size_t i);
    void BuyWithCard(size_t i);
    void Answer(size_t request, const Json& body) { http.Answer(request, 200, body.dump()); }
    // The request sent last; fails the test when there is none.
    const engine::HttpRequest& Last() const;
    size_t LastIndex() const { return http.requests().size() - 1; }
    size_t CountTo(const std::string& path) const;
    // Answers the web order with a page and delivers it: the page is open afterwards.
    void OpenPage(const std::string& orderNo);
    bool Shown(const engine::Ref<engine::GameObject>& object) const {
        return object && object->activeInHierarchy();
    }
    int Balance() const { return shop->GetCurrentCoin(); }
    std::string Record(const std::string& orderNo);  // the stored state, or "none"
    void ReleaseOver(engine::GameObject& object);    // a mouse release over the middle of the screen

private:
    void BuildScene(const PaymentConfig& config);

    std::vector<std::string> warnings_;
};

}  // namespace payments_test
