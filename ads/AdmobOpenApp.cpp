/*
 * Chooses the app-open unit at creation, subscribes to the window's state at start and records a
 * loaded ad with its time of arrival. The full screen and payment handlers are empty.
 */
#include "ads/AdmobOpenApp.hpp"

#include "platform/Log.hpp"
#include "platform/Services.hpp"

void AdmobOpenApp::OnCreate() { Ad_Unit = isTest ? _idtest : AD_UNIT_ID_Android; }

void AdmobOpenApp::OnStart() {
    // A scene without services (a bare test scene) has no window to listen to.
    if (engine::Services* services = engine::Services::main())
        appState_ = services->appState.Subscribe([this](engine::AppState state) { OnAppStateChanged(state); });
}

void AdmobOpenApp::OnAppStateChanged(engine::AppState /*state*/) {}

void AdmobOpenApp::LoadAd() {}
void AdmobOpenApp::ShowAdIfAvailable() {}

void AdmobOpenApp::OnAdLoadResult(const std::optional<LoadedAd>& loaded, const std::optional<AdError>& error) {
    // Either an error or a missing ad ends here, before ad and loadTime are touched, so an earlier
    // ad keeps its own time.
    if (error || !loaded) {
        engine::Log::Info(ad_text::kLogCategory, "Failed to load the ad. (reason: " +
                                                     (error ? error->message : std::string("no ad returned")) + ")");
        return;
    }
    ad = loaded;
    // utcNow must hold a function: calling an empty one throws.
    loadTime = utcNow();
}

void AdmobOpenApp::HandleAdDidDismissFullScreenContent() {}
void AdmobOpenApp::HandleAdFailedToPresentFullScreenContent(const AdError& /*error*/) {}
void AdmobOpenApp::HandleAdDidPresentFullScreenContent() {}
void AdmobOpenApp::HandleAdDidRecordImpression() {}
void AdmobOpenApp::HandlePaidEvent(const AdValue& /*value*/) {}
