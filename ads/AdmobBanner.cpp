/*
 * Chooses the banner's ad unit at creation and turns the network's events into log lines. The
 * handlers change no member, so they can be called in any order; a failed load is logged as an
 * error, the rest as information.
 */
#include "ads/AdmobBanner.hpp"

#include "platform/Log.hpp"

using engine::Log;
using ad_text::kLogCategory;

// Copied once: a later change of isTest or of either id leaves Ad_Unit as it was.
void AdmobBanner::OnCreate() { Ad_Unit = isTest ? _idtest : _adUnitIdAndroid; }

void AdmobBanner::CreateBannerView() {}
void AdmobBanner::LoadAd() {}
void AdmobBanner::ListenToAdEvents() {}
void AdmobBanner::DestroyAd() {}

void AdmobBanner::OnBannerAdLoaded(const AdResponse& response) {
    Log::Info(kLogCategory, "Banner view loaded an ad with response : " + response.description);
}

void AdmobBanner::OnBannerAdLoadFailed(const AdError& error) {
    Log::Error(kLogCategory, "Banner view failed to load an ad with error : " + error.description);
}

void AdmobBanner::OnAdPaid(const AdValue& value) {
    Log::Info(kLogCategory, "Banner view paid " + ad_text::Paid(value) + ".");
}

void AdmobBanner::OnAdImpressionRecorded() { Log::Info(kLogCategory, "Banner view recorded an impression."); }

void AdmobBanner::OnAdClicked() { Log::Info(kLogCategory, "Banner view was clicked."); }

void AdmobBanner::OnAdFullScreenContentOpened() {
    Log::Info(kLogCategory, "Banner view full screen content opened.");
}

void AdmobBanner::OnAdFullScreenContentClosed() {
    Log::Info(kLogCategory, "Banner view full screen content closed.");
}
