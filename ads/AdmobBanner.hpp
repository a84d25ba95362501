#pragma once
#include <optional>
#include <string>

#include "ads/AdEvents.hpp"
#include "platform/Component.hpp"

// The banner placement. Its unit is chosen at creation, so its ids are set
// before it wakes (between Scene::BeginCreation and EndCreation). Loading and
// showing do nothing in this build; the event handlers are written but no
// network calls them.
class AdmobBanner : public engine::Component {
public:
    bool isTest = true;
    std::string _idtest;
    std::string _adUnitIdAndroid;
    std::string _adUnitIdIos;
    std::string Ad_Unit;  // the unit in use
    std::optional<LoadedAd> _bannerView;

    void CreateBannerView();
    void LoadAd();
    void ListenToAdEvents();
    void DestroyAd();

    void OnBannerAdLoaded(const AdResponse& response);
    void OnBannerAdLoadFailed(const AdError& error);
    void OnAdPaid(const AdValue& value);
    void OnAdImpressionRecorded();
    void OnAdClicked();
    void OnAdFullScreenContentOpened();
    void OnAdFullScreenContentClosed();

protected:
    void OnCreate() override;
};
