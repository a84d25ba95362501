#pragma once
#include <functional>
#include <optional>
#include <string>

#include "ads/AdEvents.hpp"
#include "platform/Component.hpp"

// The rewarded placement; unit chosen at creation (see AdmobBanner). Nothing
// sets isReceivedReward in this build: the close handler reads and clears it,
// and whoever completes the layer decides when a reward counts as received.
class AdmobReward : public engine::Component {
public:
    bool isTest = true;
    std::string _idtest;
    std::string _adUnitIdAndroid;
    std::string _adUnitIdIOS;
    std::string Ad_Unit;
    std::function<void()> complete;
    std::function<void()> fail;
    std::optional<LoadedAd> rewardedAd;
    bool isReceivedReward = false;

    void LoadRewardedAd();
    void ShowRewardedAd(std::function<void()> _complete, std::function<void()> _fail, std::string _place);
    void RegisterEventHandlers(const LoadedAd& ad);

    void OnAdLoadResult(const std::optional<LoadedAd>& ad, const std::optional<AdError>& error);
    void OnUserEarnedReward(const AdReward& reward);
    void OnAdPaid(const AdValue& value);
    void OnAdImpressionRecorded();
    void OnAdClicked();
    void OnAdFullScreenContentOpened();
    void OnAdFullScreenContentClosed();
    void OnAdFullScreenContentFailed(const AdError& error);

protected:
    void OnCreate() override;
};
