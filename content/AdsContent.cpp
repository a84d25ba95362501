/*
 * Builds the ad objects and wires them together inside one creation batch. Each placement sits on
 * a child of the root and takes its test flag, test id and two platform ids from its own section
 * of the units. The manager is linked to the four placements last, just before the batch closes.
 */
#include "content/AdsContent.hpp"

#include "ads/AdUnitConfig.hpp"
#include "ads/AdmobBanner.hpp"
#include "ads/AdmobInter.hpp"
#include "ads/AdmobManager.hpp"
#include "ads/AdmobOpenApp.hpp"
#include "ads/AdmobReward.hpp"
#include "platform/GameObject.hpp"
#include "platform/Scene.hpp"

void BuildAds(engine::Scene& scene, const AdUnitConfig& units) {
    // Creation hooks wait for EndCreation, so each placement has its ids when it picks its unit.
    scene.BeginCreation();
    engine::GameObject& root = scene.CreateObject("AdmobManager");
    AdmobManager& manager = root.AddComponent<AdmobManager>();

    AdmobBanner& banner = scene.CreateObject("Banner", &root).AddComponent<AdmobBanner>();
    // The flag and all three ids are handed over together, because the placement itself chooses
    // among them when its hook runs.
    banner.isTest = units.banner.isTest;
    banner._idtest = units.banner.test;
    banner._adUnitIdAndroid = units.banner.android;
    banner._adUnitIdIos = units.banner.ios;

    AdmobInter& inter = scene.CreateObject("Interstitial", &root).AddComponent<AdmobInter>();
    inter.isTest = units.interstitial.isTest;
    inter._idtest = units.interstitial.test;
    inter._adUnitIdAndroid = units.interstitial.android;
    inter._adUnitIdIos = units.interstitial.ios;

    AdmobReward& reward = scene.CreateObject("Rewarded", &root).AddComponent<AdmobReward>();
    reward.isTest = units.rewarded.isTest;
    reward._idtest = units.rewarded.test;
    reward._adUnitIdAndroid = units.rewarded.android;
    reward._adUnitIdIOS = units.rewarded.ios;

    AdmobOpenApp& openApp = scene.CreateObject("AppOpen", &root).AddComponent<AdmobOpenApp>();
    openApp.isTest = units.appOpen.isTest;
    openApp._idtest = units.appOpen.test;
    openApp.AD_UNIT_ID_Android = units.appOpen.android;
    openApp.AD_UNIT_ID_IOS = units.appOpen.ios;

    // These links must be set before EndCreation lets the hooks run; after it, the manager could
    // wake with its placements still unset.
    manager.banner = &banner;
    manager.inter = &inter;
    manager.reward = &reward;
    manager.openApp = &openApp;
    scene.EndCreation();
}
