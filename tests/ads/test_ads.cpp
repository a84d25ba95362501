/*
 * Tests the ad layer on a headless scene: managers and their four placements are built from
 * made-up unit ids, run for some frames and then checked. Units makes the ids, Build puts a
 * manager into the scene, and Take and TakeAdLines read back the chosen units and the logged
 * lines. AdmobManager::instance is shared state, so a test that builds managers in a loop destroys
 * the survivor before its next round. The last two tests need no scene and check how AdUnitConfig
 * is read from JSON.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdEvents.hpp"
#include "ads/AdUnitConfig.hpp"
#include "ads/AdmobBanner.hpp"
#include "ads/AdmobInter.hpp"
#include "ads/AdmobManager.hpp"
#include "ads/AdmobOpenApp.hpp"
#include "ads/AdmobReward.hpp"
#include "content/AdsContent.hpp"
#include "platform/GameObject.hpp"
#include "platform/Log.hpp"
#include "platform/MemoryPreferences.hpp"
#include "platform/Services.hpp"
#include "tests/common/SceneFixture.hpp"

namespace {

using engine::AppState;
using engine::LogLevel;

// Distinct ids per placement and kind, tagged so that one scene's units can be
// told from another's.
AdUnitIds Ids(const std::string& tag, const std::string& placement, bool isTest) {
    // Ids("first", "banner", true) gives "first-banner-test", "first-banner-android" and
    // "first-banner-ios", with the test flag set.
    const std::string stem = tag + "-" + placement + "-";
    return {stem + "test", stem + "android", stem + "ios", isTest};
}

// The values are placed by position, in the order banner, interstitial, rewarded, app-open.
// Swapping two here would give placements each other's ids.
AdUnitConfig Units(const std::string& tag, bool isTest = true) {
    return {Ids(tag, "banner", isTest), Ids(tag, "inter", isTest), Ids(tag, "reward", isTest),
            Ids(tag, "open", isTest)};
}

class AdsTest : public testing_support::SceneTest {
protected:
    AdsTest() : services(AddServices(preferences)) {}

    // The scene's manager object as a later scene would bring it, and its manager.
    AdmobManager& Build(const AdUnitConfig& units) {
        BuildAds(scene(), units);
        // BuildAds adds a root object, and the newest root is taken to be that one, so nothing may
        // add another root in between.
        return *scene().roots().back()->GetComponent<AdmobManager>();
    }

    // The lines the ad layer logged since the last call.
    static std::vector<engine::LogEntry> TakeAdLines() {
        // Clearing the log is what limits the next call to new lines. Errors can still be fetched
        // with TakeErrors afterwards, as HandlersLogTheirLines does.
        std::vector<engine::LogEntry> lines = engine::Log::Recent(ad_text::kLogCategory);
        engine::Log::Clear();
        return lines;
    }

    // Must stay above services: members are initialised in declaration order, and AddServices is
    // given preferences while services is being set up.
    engine::MemoryPreferences preferences;
    engine::Services& services;
};

// What a placement looked like, to check that nothing touched it.
struct Snapshot {
    // The unit id each placement has chosen, not the whole set it was given.
    std::string banner, inter, reward, openApp;
    // Compares all four ids, so one EXPECT_EQ covers the whole manager.
    bool operator==(const Snapshot&) const = default;
};

// Reads through all four placement references, so a test that may have lost one has to check them
// first.
Snapshot Take(const AdmobManager& m) {
    return {m.banner->Ad_Unit, m.inter->Ad_Unit, m.reward->Ad_Unit, m.openApp->Ad_Unit};
}

TEST_F(AdsTest, ALaterManagerRemovesItsWholeObjectAndLeavesTheFirstAsItWas) {
    // Built in the same frame as the first, or by a scene built later.
    for (int framesBetween : {0, 1, 30}) {
        SCOPED_TRACE("frames between the two managers: " + std::to_string(framesBetween));
        AdmobManager& first = Build(Units("first"));
        // With 0 both managers exist before either has had a frame; with 1 or 30 the first has
        // already been running when the second arrives.
        RunFrames(framesBetween);
        AdmobManager& second = Build(Units("second"));
        // A Ref turns false once its object is gone, so it can still be asked after the frame
        // below. The plain reference second must not be used from then on.
        engine::Ref<AdmobManager> firstRef = &first, secondRef = &second;
        engine::Ref<AdmobBanner> secondBanner = second.banner;
        // Written out by hand from the tag "first" and the test flag, so a manager that took over
        // the later units would show "second-" ids instead.
        const Snapshot before{"first-banner-test", "first-inter-test", "first-reward-test", "first-open-test"};

        // One frame is all the later manager gets to remove itself.
        RunFrame();
        EXPECT_FALSE(secondRef) << "the later manager stays";
        EXPECT_FALSE(secondBanner) << "the later manager's placements stay";
        // Fatal on failure, because the lines below read through first.
        ASSERT_TRUE(firstRef);
        EXPECT_EQ(AdmobManager::instance, &first);
        EXPECT_TRUE(first.persistent);
        // Searching the scene also catches a leftover object that the references above would not
        // show.
        EXPECT_EQ(scene().FindObjectsOfType<AdmobManager>(), std::vector<AdmobManager*>{&first});
        EXPECT_EQ(scene().FindObjectsOfType<AdmobBanner>(), std::vector<AdmobBanner*>{first.banner.get()});
        ASSERT_TRUE(first.banner && first.inter && first.reward && first.openApp);
        EXPECT_EQ(Take(first), before);
        // Only the survivor's app-open placement listens.
        EXPECT_EQ(services.appState.subscriberCount(), 1u);

        // The survivor, when it does go, takes the instance with it.
        scene().Destroy(&first.gameObject());
        // The removal is checked a frame after Destroy. The round has to end with no instance, or
        // the manager built first in the next round would itself be a later one.
        RunFrame();
        EXPECT_EQ(AdmobManager::instance, nullptr);
        EXPECT_EQ(services.appState.subscriberCount(), 0u);
    }
}

// Calls the show, hide and load operations on the manager and on its placements directly, with one
// counter behind every callback passed in.
TEST_F(AdsTest, NothingShowsAndNoCallbackEverRuns) {
    AdmobManager& manager = Build(Units("run"));
    // Gives the manager and its placements their first frame, so the calls below meet a running ad
    // layer and not a freshly built one.
    RunFrame();
    int runs = 0;
    auto count = [&runs] { ++runs; };
    manager.ShowReward(count, count, "level-end");
    manager.ShowInter("level-end", count);
    manager.DelayShowAppOpen();
    manager.HideBanner();
    manager.inter->ShowAd("level-end", count);
    manager.reward->ShowRewardedAd(count, count, "level-end");
    manager.banner->CreateBannerView();
    manager.banner->LoadAd();
    manager.inter->LoadInterstitialAd();
    manager.reward->LoadRewardedAd();
    manager.openApp->LoadAd();
    manager.openApp->ShowAdIfAvailable();
    // Leaves time for anything a call may have put off, such as DelayShowAppOpen, before the
    // counter is read.
    RunSeconds(5);
    EXPECT_EQ(runs, 0);
    // Checked before the load results below, because a filled interstitial logs a line of its own.
    EXPECT_TRUE(TakeAdLines().empty()) << "an empty operation logged";

    // Not even once an ad has arrived: nothing here may show one.
    manager.inter->OnAdLoadResult(LoadedAd{{"filled"}}, std::nullopt);
    manager.openApp->OnAdLoadResult(LoadedAd{{"filled"}}, std::nullopt);
    // An ad has just been delivered to both placements, so a false answer here cannot come from
    // having nothing to show.
    EXPECT_FALSE(manager.inter->CheckCanShow());
    EXPECT_FALSE(manager.openApp->IsAdAvailable());
    RunFrames(10);
    EXPECT_EQ(runs, 0);
}

TEST_F(AdsTest, EachPlacementPicksItsUnitAsItIsCreated) {
    for (bool isTest : {true, false}) {
        SCOPED_TRACE(isTest ? "test units" : "production units");
        AdmobManager& m = Build(Units("u", isTest));
        // Without the test flag the Android id is expected, not the iOS one.
        const char* kind = isTest ? "test" : "android";
        EXPECT_EQ(Take(m), (Snapshot{std::string("u-banner-") + kind, std::string("u-inter-") + kind,
                                     std::string("u-reward-") + kind, std::string("u-open-") + kind}));
        // The iOS ids are kept in fields of their own and are the same in both rounds, whatever
        // the test flag says.
        EXPECT_EQ(m.reward->_adUnitIdIOS, "u-reward-ios");
        EXPECT_EQ(m.openApp->AD_UNIT_ID_IOS, "u-open-ios");
        // Chosen once: a later change of the setting does not move it.
        m.banner->isTest = !isTest;
        // Two frames after the flag was flipped the unit must still be the one picked at creation.
        RunFrames(2);
        EXPECT_EQ(m.banner->Ad_Unit, std::string("u-banner-") + kind);
        // The next round needs a manager that is the first again, so this one has to be gone
        // before it starts.
        scene().Destroy(&m.gameObject());
        RunFrame();
    }
}

TEST_F(AdsTest, AppOpenListensFromItsFirstFrameUntilItIsGone) {
    AdmobManager& manager = Build(Units("open"));
    // Building alone must not subscribe; that comes with the frame below.
    EXPECT_EQ(services.appState.subscriberCount(), 0u) << "subscribed before its first frame";
    RunFrame();
    EXPECT_EQ(services.appState.subscriberCount(), 1u);
    // No expectation follows these two reports: the test only has them delivered while a listener
    // is there.
    services.appState.Notify(AppState::Background);
    services.appState.Notify(AppState::Foreground);

    // Destroys the placement's object alone; the last check of the test shows that the manager
    // does not go with it.
    scene().Destroy(&manager.openApp->gameObject());
    RunFrame();
    EXPECT_EQ(services.appState.subscriberCount(), 0u);
    // The window still reports; nobody is left to hear it.
    services.appState.Notify(AppState::Background);
    EXPECT_TRUE(AdmobManager::instance) << "the manager stays without its app-open placement";
}

TEST_F(AdsTest, HandlersLogTheirLines) {
    AdmobManager& m = Build(Units("log"));
    RunFrame();
    // The first text is the full description and the second the short message. They differ so that
    // the expected lines show which one a handler uses.
    const AdError error{"Code 3: no fill", "no fill"};
    // Larger than 32 bits can hold: cut down to 32 bits it would print as 705032704.
    const AdValue paid{5'000'000'000, "EUR"};
    // One handler call with the single line it must log and that line's level.
    struct Case {
        std::function<void()> handle;
        LogLevel level;
        std::string line;
    };
    // The calls are stored as lambdas and run one by one in the loop below. Among the load
    // results, a missing ad with no error still counts as a failure, and an ad that comes with an
    // error is treated as failed. The reward amounts 2.5, 10 and 0.1 check that no trailing zeros
    // are printed.
    const Case cases[] = {
        {[&] { m.banner->OnBannerAdLoaded({"r1"}); }, LogLevel::Information,
         "Banner view loaded an ad with response : r1"},
        {[&] { m.banner->OnBannerAdLoadFailed(error); }, LogLevel::Error,
         "Banner view failed to load an ad with error : Code 3: no fill"},
        {[&] { m.banner->OnAdPaid(paid); }, LogLevel::Information, "Banner view paid 5000000000 EUR."},
        {[&] { m.banner->OnAdImpressionRecorded(); }, LogLevel::Information, "Banner view recorded an impression."},
        {[&] { m.banner->OnAdClicked(); }, LogLevel::Information, "Banner view was clicked."},
        {[&] { m.banner->OnAdFullScreenContentOpened(); }, LogLevel::Information,
         "Banner view full screen content opened."},
        {[&] { m.banner->OnAdFullScreenContentClosed(); }, LogLevel::Information,
         "Banner view full screen content closed."},

        {[&] { m.inter->OnAdLoadResult(std::nullopt, error); }, LogLevel::Error,
         "interstitial ad failed to load an ad with error : Code 3: no fill"},
        {[&] { m.inter->OnAdLoadResult(std::nullopt, std::nullopt); }, LogLevel::Error,
         "interstitial ad failed to load an ad with error : no ad returned"},
        {[&] { m.inter->OnAdLoadResult(LoadedAd{{"r2"}}, std::nullopt); }, LogLevel::Information,
         "Interstitial ad loaded with response : r2"},
        {[&] { m.inter->OnAdPaid({-1, "USD"}); }, LogLevel::Information, "Interstitial ad paid -1 USD."},
        {[&] { m.inter->OnAdImpressionRecorded(); }, LogLevel::Information, "Interstitial ad recorded an impression."},
        {[&] { m.inter->OnAdClicked(); }, LogLevel::Information, "Interstitial ad was clicked."},
        {[&] { m.inter->OnAdFullScreenContentOpened(); }, LogLevel::Information,
         "Interstitial ad full screen content opened."},
        {[&] { m.inter->OnAdFullScreenContentClosed(); }, LogLevel::Information,
         "Interstitial ad full screen content closed."},
        {[&] { m.inter->OnAdFullScreenContentFailed(error); }, LogLevel::Error,
         "Interstitial ad failed to open full screen content with error : Code 3: no fill"},

        {[&] { m.reward->OnAdLoadResult(LoadedAd{{"r3"}}, error); }, LogLevel::Error,
         "Rewarded ad failed to load an ad with error : Code 3: no fill"},
        {[&] { m.reward->OnAdLoadResult(LoadedAd{{"r3"}}, std::nullopt); }, LogLevel::Information,
         "Rewarded ad loaded with response : r3"},
        {[&] { m.reward->OnUserEarnedReward({"coins", 2.5}); }, LogLevel::Information,
         "Rewarded ad rewarded the user. Type: coins, amount: 2.5."},
        {[&] { m.reward->OnUserEarnedReward({"coins", 10}); }, LogLevel::Information,
         "Rewarded ad rewarded the user. Type: coins, amount: 10."},
        {[&] { m.reward->OnUserEarnedReward({"gems", 0.1}); }, LogLevel::Information,
         "Rewarded ad rewarded the user. Type: gems, amount: 0.1."},
        {[&] { m.reward->OnAdPaid(paid); }, LogLevel::Information, "Rewarded ad paid 5000000000 EUR."},
        {[&] { m.reward->OnAdImpressionRecorded(); }, LogLevel::Information, "Rewarded ad recorded an impression."},
        {[&] { m.reward->OnAdClicked(); }, LogLevel::Information, "Rewarded ad was clicked."},
        {[&] { m.reward->OnAdFullScreenContentOpened(); }, LogLevel::Information,
         "Rewarded ad full screen content opened."},
        {[&] { m.reward->OnAdFullScreenContentClosed(); }, LogLevel::Information,
         "Rewarded ad full screen content closed."},
        {[&] { m.reward->OnAdFullScreenContentFailed(error); }, LogLevel::Error,
         "Rewarded ad failed to open full screen content with error : Code 3: no fill"},

        // The app-open load failure is information, with the short reason.
        {[&] { m.openApp->OnAdLoadResult(std::nullopt, error); }, LogLevel::Information,
         "Failed to load the ad. (reason: no fill)"},
    };
    // Drops whatever building the manager and the first frame logged, so the first case starts
    // from an empty log.
    TakeAdLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        c.handle();
        const std::vector<engine::LogEntry> lines = TakeAdLines();
        // Fatal on failure, since lines[0] is read next. It also catches a handler that logs
        // twice.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, c.line);
        EXPECT_EQ(lines[0].level, c.level);
        if (c.level == LogLevel::Error) {
            // An error line also reaches the fixture's error list, with the category in front.
            // Taking it here keeps one case's error from showing up in the next.
            EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Ads: " + c.line});
        }
    }
    // The silent app-open handlers stay silent.
    m.openApp->OnAdLoadResult(LoadedAd{{"r4"}}, std::nullopt);
    m.openApp->HandleAdDidDismissFullScreenContent();
    m.openApp->HandleAdFailedToPresentFullScreenContent(error);
    m.openApp->HandleAdDidPresentFullScreenContent();
    m.openApp->HandleAdDidRecordImpression();
    m.openApp->HandlePaidEvent(paid);
    // One check covers all six calls above, so a failure here does not say which handler logged.
    EXPECT_TRUE(TakeAdLines().empty());
}

TEST_F(AdsTest, LoadResultsKeepOnlyAnAdThatCameWithoutAnError) {
    AdmobManager& m = Build(Units("load"));
    const AdError error{"Code 0: internal", "internal"};

    // The three placements get different faulty results: an ad together with an error for the
    // interstitial and the app-open, neither ad nor error for the rewarded.
    m.inter->OnAdLoadResult(LoadedAd{{"late"}}, error);
    m.reward->OnAdLoadResult(std::nullopt, std::nullopt);
    m.openApp->OnAdLoadResult(LoadedAd{{"late"}}, error);
    EXPECT_FALSE(m.inter->interstitialAd);
    EXPECT_FALSE(m.reward->rewardedAd);
    EXPECT_FALSE(m.openApp->ad);
    // A failed load must not set the load time, which still has its default value.
    EXPECT_EQ(m.openApp->loadTime, std::chrono::system_clock::time_point{});
    // Two errors for three failures: the app-open placement reports its own as information.
    EXPECT_EQ(TakeErrors().size(), 2u);

    // A fixed moment, 500,000 hours or 1.8 billion seconds after the clock's epoch, so it cannot
    // be mistaken for the default value.
    const auto at = std::chrono::system_clock::time_point{} + std::chrono::hours(500'000);
    // Replaces the placement's clock, which lets the load time be compared exactly.
    m.openApp->utcNow = [at] { return at; };
    m.inter->OnAdLoadResult(LoadedAd{{"i"}}, std::nullopt);
    m.reward->OnAdLoadResult(LoadedAd{{"r"}}, std::nullopt);
    m.openApp->OnAdLoadResult(LoadedAd{{"o"}}, std::nullopt);
    // Fatal on failure, because the lines below read through all three.
    ASSERT_TRUE(m.inter->interstitialAd && m.reward->rewardedAd && m.openApp->ad);
    EXPECT_EQ(m.inter->interstitialAd->response.description, "i");
    EXPECT_EQ(m.reward->rewardedAd->response.description, "r");
    EXPECT_EQ(m.openApp->ad->response.description, "o");
    EXPECT_EQ(m.openApp->loadTime, at);
}

TEST_F(AdsTest, ClosingAnAdRunsItsCallbacks) {
    AdmobManager& m = Build(Units("close"));
    RunFrame();
    // completions is the number of callback runs expected after one close, and again after a
    // second.
    struct Case {
        bool received;
        bool withCallback;
        int completions;
    };
    // Only a received reward with a callback set completes. The third case has a reward but no
    // callback, and the flag must be cleared all the same.
    for (const Case c : {Case{false, true, 0}, Case{true, true, 1}, Case{true, false, 0}}) {
        SCOPED_TRACE(std::string(c.received ? "received" : "not received") + (c.withCallback ? ", callback" : ""));
        int completions = 0;
        bool receivedInCallback = false;
        // Drops the previous round's callback, which captured that round's local variables.
        m.reward->complete = nullptr;
        if (c.withCallback)
            m.reward->complete = [&] {
                ++completions;
                receivedInCallback = m.reward->isReceivedReward;
            };
        m.reward->isReceivedReward = c.received;
        m.reward->OnAdFullScreenContentClosed();
        EXPECT_EQ(completions, c.completions);
        // Inside the callback the reward still has to read as received, so the handler may clear
        // the flag only after the call. For the cases with no completion both sides are false.
        EXPECT_EQ(receivedInCallback, c.completions > 0) << "cleared only after the callback";
        EXPECT_FALSE(m.reward->isReceivedReward);
        // A second close has nothing left to complete.
        m.reward->OnAdFullScreenContentClosed();
        // The first close cleared the flag, so the count stays where it was: 1 in the second case,
        // 0 in the others.
        EXPECT_EQ(completions, c.completions);
    }
    m.reward->complete = nullptr;

    int fails = 0, closes = 0;
    m.reward->fail = [&] { ++fails; };
    m.inter->actionClose = [&] { ++closes; };
    m.reward->OnAdFullScreenContentFailed({"Code 1: shown twice", "shown twice"});
    m.inter->OnAdFullScreenContentClosed();
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(closes, 1);
    // Only the rewarded failure logs an error; closing the interstitial is information.
    EXPECT_EQ(TakeErrors().size(), 1u);
    // Unset callbacks are skipped.
    m.reward->fail = nullptr;
    // Calling an empty std::function would throw, so these two calls pass only if the handlers
    // test the callback first.
    m.inter->actionClose = nullptr;
    m.reward->OnAdFullScreenContentFailed({"Code 1: shown twice", "shown twice"});
    m.inter->OnAdFullScreenContentClosed();
    // The failure is still logged when no callback is set.
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST(AdUnitConfig, ReadsTheSettingsMembers) {
    // Starts with old text to show that a successful read empties it.
    std::string error = "stale";
    const AdUnitConfig config = AdUnitConfig::FromJson(nlohmann::json::parse(R"({
        "banner": {"test": "bt", "android": "ba", "ios": "bi", "isTest": false},
        "rewarded": {"android": "ra"},
        "appOpen": {}
    })"),
                                                       error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(config.banner.test, "bt");
    EXPECT_EQ(config.banner.android, "ba");
    EXPECT_EQ(config.banner.ios, "bi");
    EXPECT_FALSE(config.banner.isTest);
    EXPECT_EQ(config.rewarded.android, "ra");
    // A member left out of a placement that is present stays empty and does not borrow the Android
    // id.
    EXPECT_EQ(config.rewarded.test, "");
    EXPECT_TRUE(config.rewarded.isTest) << "test units unless the settings say otherwise";
    // The interstitial placement is missing from the JSON altogether, which is no error either.
    EXPECT_EQ(config.interstitial.android, "");

    // A null document counts as having no settings and gives the defaults, unlike the array in the
    // next test, which is refused.
    const AdUnitConfig none = AdUnitConfig::FromJson(nlohmann::json(), error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(none.banner.android, "");
    EXPECT_TRUE(none.appOpen.isTest);
}

TEST(AdUnitConfig, NamesTheMemberAtFault) {
    // Each message gives the path to the member, down to the placement and the field. The last
    // case pairs a good Android id with a misspelt isTest, so the check at the end of the loop has
    // a value that could have been kept.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"([1])", "ads: expected an object, found array"},
        {R"({"banner": "id"})", "ads.banner: expected an object, found string"},
        {R"({"video": {}})", "ads.video: unknown placement (known: banner, interstitial, rewarded, appOpen)"},
        {R"({"interstitial": {"android": 12}})", "ads.interstitial.android: expected a string, found number"},
        {R"({"appOpen": {"isTest": "yes"}})", "ads.appOpen.isTest: expected true or false, found string"},
        {R"({"rewarded": {"android": "ra", "istest": false}})",
         "ads.rewarded.istest: unknown member (known: test, android, ios, isTest)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // A new string for each case, so a message left from the one before cannot satisfy the
        // comparison.
        std::string error;
        const AdUnitConfig config = AdUnitConfig::FromJson(nlohmann::json::parse(c.json), error);
        EXPECT_EQ(error, c.error);
        // Nothing half-read survives a fault.
        EXPECT_EQ(config.rewarded.android, "");
    }
}

}  // namespace
