#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "ads/AdEvents.hpp"
#include "platform/AppState.hpp"
#include "platform/Component.hpp"

// The app-open placement; unit chosen at creation (see AdmobBanner). Before
// its first frame it listens to the window going to the background and back
// (the scene's Services); the handler does nothing yet. The subscription is a
// member, so destroying the placement ends it.
class AdmobOpenApp : public engine::Component {
public:
    bool isTest = true;
    std::string _idtest;
    std::string AD_UNIT_ID_Android;
    std::string AD_UNIT_ID_IOS;
    std::string Ad_Unit;
    std::optional<LoadedAd> ad;
    bool isShowingAd = false;
    std::chrono::system_clock::time_point loadTime{};
    // Where loadTime comes from: the system's UTC clock; tests fix it.
    std::function<std::chrono::system_clock::time_point()> utcNow = [] { return std::chrono::system_clock::now(); };

    bool IsAdAvailable() const { return false; }

    void OnAppStateChanged(engine::AppState state);
    void LoadAd();
    void ShowAdIfAvailable();
    // The load callback: success keeps the ad and when it came.
    void OnAdLoadResult(const std::optional<LoadedAd>& loaded, const std::optional<AdError>& error);
    void HandleAdDidDismissFullScreenContent();
    void HandleAdFailedToPresentFullScreenContent(const AdError& error);
    void HandleAdDidPresentFullScreenContent();
    void HandleAdDidRecordImpression();
    void HandlePaidEvent(const AdValue& value);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    engine::AppStateNotifier::Subscription appState_;
};
