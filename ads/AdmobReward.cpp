/*
 * Chooses the rewarded unit at creation, keeps the loaded ad and logs its events. The outcome
 * leaves by two callbacks: closing the ad runs complete if isReceivedReward is set, and a failure
 * to open runs fail. OnUserEarnedReward logs the reward and leaves that flag alone.
 */
#include "ads/AdmobReward.hpp"

#include "platform/Log.hpp"

using engine::Log;
using ad_text::kLogCategory;

void AdmobReward::OnCreate() { Ad_Unit = isTest ? _idtest : _adUnitIdAndroid; }

void AdmobReward::LoadRewardedAd() {}
void AdmobReward::ShowRewardedAd(std::function<void()> /*_complete*/, std::function<void()> /*_fail*/,
                                 std::string /*_place*/) {}
void AdmobReward::RegisterEventHandlers(const LoadedAd& /*ad*/) {}

void AdmobReward::OnAdLoadResult(const std::optional<LoadedAd>& ad, const std::optional<AdError>& error) {
    // With both an error and an ad, the error wins; rewardedAd then keeps what it held.
    if (error || !ad) {
        Log::Error(kLogCategory, "Rewarded ad failed to load an ad with error : " +
                                     (error ? error->description : std::string("no ad returned")));
        return;
    }
    Log::Info(kLogCategory, "Rewarded ad loaded with response : " + ad->response.description);
    rewardedAd = ad;
}

void AdmobReward::OnUserEarnedReward(const AdReward& reward) {
    Log::Info(kLogCategory, "Rewarded ad rewarded the user. Type: " + reward.type +
                                ", amount: " + ad_text::Amount(reward.amount) + ".");
}

void AdmobReward::OnAdPaid(const AdValue& value) {
    Log::Info(kLogCategory, "Rewarded ad paid " + ad_text::Paid(value) + ".");
}

void AdmobReward::OnAdImpressionRecorded() { Log::Info(kLogCategory, "Rewarded ad recorded an impression."); }

void AdmobReward::OnAdClicked() { Log::Info(kLogCategory, "Rewarded ad was clicked."); }

void AdmobReward::OnAdFullScreenContentOpened() {
    Log::Info(kLogCategory, "Rewarded ad full screen content opened.");
}

void AdmobReward::OnAdFullScreenContentClosed() {
    Log::Info(kLogCategory, "Rewarded ad full screen content closed.");
    // Closed without a reward: neither complete nor fail runs.
    if (!isReceivedReward) return;
    if (complete) complete();
    // Cleared after complete has run, so closing again without a new reward does not run it twice.
    isReceivedReward = false;
}

void AdmobReward::OnAdFullScreenContentFailed(const AdError& error) {
    Log::Error(kLogCategory, "Rewarded ad failed to open full screen content with error : " + error.description);
    if (fail) fail();
}
