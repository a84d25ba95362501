/*
 * Chooses the interstitial's unit at creation, keeps the ad that a load delivers and logs the
 * events that follow. Two handlers do more than log: a successful load replaces interstitialAd,
 * and closing the full screen content runs actionClose.
 */
#include "ads/AdmobInter.hpp"

#include "platform/Log.hpp"

using engine::Log;
using ad_text::kLogCategory;

void AdmobInter::OnCreate() { Ad_Unit = isTest ? _idtest : _adUnitIdAndroid; }

void AdmobInter::LoadInterstitialAd() {}
void AdmobInter::ShowAd(std::string /*_place*/, std::function<void()> /*onClose*/) {}
void AdmobInter::RegisterEventHandlers(const LoadedAd& /*ad*/) {}
bool AdmobInter::CheckCanShow() const { return false; }

void AdmobInter::OnAdLoadResult(const std::optional<LoadedAd>& ad, const std::optional<AdError>& error) {
    // An error wins even if an ad came with it, and getting neither counts as a failure too. An ad
    // kept from an earlier load stays in place.
    if (error || !ad) {
        Log::Error(kLogCategory, "interstitial ad failed to load an ad with error : " +
                                     (error ? error->description : std::string("no ad returned")));
        return;
    }
    Log::Info(kLogCategory, "Interstitial ad loaded with response : " + ad->response.description);
    interstitialAd = ad;
}

void AdmobInter::OnAdPaid(const AdValue& value) {
    Log::Info(kLogCategory, "Interstitial ad paid " + ad_text::Paid(value) + ".");
}

void AdmobInter::OnAdImpressionRecorded() { Log::Info(kLogCategory, "Interstitial ad recorded an impression."); }

void AdmobInter::OnAdClicked() { Log::Info(kLogCategory, "Interstitial ad was clicked."); }

void AdmobInter::OnAdFullScreenContentOpened() {
    Log::Info(kLogCategory, "Interstitial ad full screen content opened.");
}

void AdmobInter::OnAdFullScreenContentClosed() {
    Log::Info(kLogCategory, "Interstitial ad full screen content closed.");
    // Calling an empty std::function throws, hence the test. The callback is not cleared, so it
    // runs again at the next close.
    if (actionClose) actionClose();
}

void AdmobInter::OnAdFullScreenContentFailed(const AdError& error) {
    Log::Error(kLogCategory, "Interstitial ad failed to open full screen content with error : " + error.description);
}
