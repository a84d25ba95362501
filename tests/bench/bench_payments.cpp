// The frame cost of a purchase flow while its order request is in flight:
// nothing in the flow may block or grow with the wait (goal: under 50 µs).
#include <benchmark/benchmark.h>

#include "menus/Shop.hpp"
#include "payments/PaymentCtrl.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Scene.hpp"
#include "platform/Services.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/headless/RecordedDevice.hpp"
#include "platform/headless/ScriptedHttp.hpp"
#include "platform/headless/ScriptedWebViews.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/RectTransform.hpp"

// Sets up one purchase flow, leaves its order request pending, and then times nothing but
// RunFrame; the setup runs once however many iterations follow.
static void BM_PurchaseFrameWhileRequestInFlight(benchmark::State& state) {
    // These stay outside the inner block because the services keep pointers to them: the scene is
    // destroyed at the end of that block, while they still exist.
    engine::MemoryPreferences prefs;
    engine::ScriptedHttpClient http;
    engine::ScriptedWebViews views;
    engine::RecordedDevice device;
    engine::HeadlessBackend backend;
    {
        engine::Scene scene;
        auto& services = scene.CreateObject("Services").AddComponent<engine::Services>();
        services.preferences = &prefs;
        services.input = &backend.input();
        services.http = &http;
        services.webViews = &views;
        services.device = &device;
        // Stored before the shop is created, under the same key that SaveFile names below; the two
        // strings must stay equal.
        prefs.SetString("BenchShop", "120,0,0,0,0,0,0,0");
        scene.BeginCreation();
        Shop& shop = scene.CreateObject("Shop").AddComponent<Shop>();
        shop.NumberItem.assign(7, Item{10, 0});
        shop.SaveFile = "BenchShop";
        scene.EndCreation();
        auto& ctrl = scene.CreateObject("PaymentCtrl").AddComponent<PaymentCtrl>();
        ctrl.config.realUrl = ctrl.config.testUrl = "https://pay.bench";
        ctrl.config.appKey = "K3y0123456789abc";
        ctrl.config.appSecret = "0123456789abcdef0123456789abcdef";
        // The lookups below find these objects by name, so both sets of names must match.
        for (const char* name : {"Waiting", "PagePanel", "PurchasePanel", "FailPanel"}) {
            auto& o = scene.CreateObject(name);
            o.AddComponent<engine::RectTransform>();
        }
        ctrl.waitingObj = scene.Find("Waiting");
        ctrl.paymentPanel = scene.Find("PagePanel");
        ctrl.payPanelObj = scene.Find("PurchasePanel");
        ctrl.depositFailObj = scene.Find("FailPanel");
        // One frame runs before the purchase starts, so first-frame work stays out of the
        // measurement.
        scene.RunFrame(backend);
        ctrl.OpenPurchasePanel(5, 500, {});
        ctrl.StartRequest(5, 500);  // the order request stays unanswered
        for (auto _ : state) scene.RunFrame(backend);
        // A total, not a per-iteration average, so requests repeated while waiting would raise it.
        state.counters["requests"] = static_cast<double>(http.requests().size());
    }
}
// No unit is set, so times are reported in nanoseconds: the 50 µs goal reads as 50,000.
BENCHMARK(BM_PurchaseFrameWhileRequestInFlight);
