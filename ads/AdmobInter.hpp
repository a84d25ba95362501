#pragma once
#include <functional>
#include <optional>
#include <string>

#include "ads/AdEvents.hpp"
#include "platform/Component.hpp"

// The interstitial placement; unit chosen at creation (see AdmobBanner).
// Loading and showing do nothing, so the handlers below are never attached;
// they are called directly by tests and by a future network binding.
class AdmobInter : public engine::Component {
public:
    bool isTest = true;
    std::string _idtest;
    std::string _adUnitIdAndroid;
    std::string _adUnitIdIos;
    std::string Ad_Unit;
    std::optional<LoadedAd> interstitialAd;
    std::function<void()> actionClose;

    void LoadInterstitialAd();
    void ShowAd(std::string _place, std::function<void()> onClose);
    void RegisterEventHandlers(const LoadedAd& ad);
    bool CheckCanShow() const;

    // The load callback: an ad, or an error, or (from a faulty network) neither.
    void OnAdLoadResult(const std::optional<LoadedAd>& ad, const std::optional<AdError>& error);
    void OnAdPaid(const AdValue& value);
    void OnAdImpressionRecorded();
    void OnAdClicked();
    void OnAdFullScreenContentOpened();
    void OnAdFullScreenContentClosed();
    void OnAdFullScreenContentFailed(const AdError& error);

protected:
    void OnCreate() override;
};
