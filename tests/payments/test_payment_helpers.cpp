// The payment controller's small parts: its settings, page addresses, time
// stamps, nonces and order ids, the contact mail, the player number, the
// developer-only switches and the buttons while a flow runs.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "payments/PageAddress.hpp"
#include "payments/PaymentConfig.hpp"
#include "tests/payments/PaymentFixture.hpp"

namespace payments_test {
namespace {

// ---- Settings ----

// Distinctive so that a leak into an error text is plain to see.
constexpr const char* kKey = "Kq7Key0000";
constexpr const char* kSecret = "Sx9Secret0000";

struct ConfigCase {
    const char* name;
    nlohmann::json section;
    std::map<std::string, std::string> environment;
    const char* error;  // the whole error text
    bool read = true;   // with no error: a config comes back (else nothing was configured)
};

class ReadPaymentConfigCases : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ReadPaymentConfigCases, NameWhatIsWrongAndNeverTheKeyOrSecret) {
    const ConfigCase& c = GetParam();
    std::string error = "left over";
    const auto config = ReadPaymentConfig(c.section, error, [&](const char* name) -> std::optional<std::string> {
        const auto found = c.environment.find(name);
        if (found == c.environment.end()) return std::nullopt;
        return found->second;
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(config.has_value(), c.read && std::string(c.error).empty());
    for (const char* secret : {kKey, kSecret, "bad-key!", "bad secret"})
        EXPECT_EQ(error.find(secret), std::string::npos) << secret;
}

nlohmann::json Section(nlohmann::json extra) {
    nlohmann::json section = {{"base_url", "https://pay.example.com"}, {"app_key", kKey}, {"app_secret", kSecret}};
    if (extra.is_object()) section.update(extra);
    return section;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReadPaymentConfigCases,
    ::testing::Values(
        ConfigCase{"NothingConfigured", nullptr, {}, "", false},
        ConfigCase{"EmptySectionNoEnvironment", nlohmann::json::object(), {{"TESSAROO_PAY_APP_KEY", ""}}, "", false},
        ConfigCase{"NotAnObject", 5, {}, "payment: must be an object"},
        ConfigCase{"MemberNotAString", Section({{"app_key", 5}}), {}, "payment.app_key: must be a string"},
        ConfigCase{"MissingKey",
                   {{"base_url", "https://pay.example.com"}, {"app_secret", kSecret}},
                   {},
                   "payment.app_key: must be given, letters and digits only"},
        ConfigCase{"MissingUrl", {{"app_key", kKey}, {"app_secret", kSecret}}, {}, "payment.base_url: missing"},
        ConfigCase{"NotAnAddress", Section({{"base_url", "pay.example.com"}}), {},
                   "payment.base_url: must be an http(s) address such as https://pay.example.com"},
        ConfigCase{"OtherScheme", Section({{"base_url", "ftp://pay.example.com"}}), {},
                   "payment.base_url: must be an http(s) address such as https://pay.example.com"},
        ConfigCase{"WithAPath", Section({{"base_url", "https://pay.example.com/api"}}), {},
                   "payment.base_url: must be an origin without a path or a trailing slash"},
        ConfigCase{"TrailingSlash", Section({{"base_url", "https://pay.example.com/"}}), {},
                   "payment.base_url: must be an origin without a path or a trailing slash"},
        ConfigCase{"PlainHttpElsewhere", Section({{"base_url", "http://pay.example.com"}}), {},
                   "payment.base_url: must use https unless it is on this machine (loopback)"},
        ConfigCase{"PlainHttpOnLoopback", Section({{"base_url", "http://127.0.0.1:8080"}}), {}, ""},
        ConfigCase{"RealUrlSpelling", {{"real_url", "http://pay.example.com"}, {"app_key", kKey}, {"app_secret", kSecret}},
                   {}, "payment.real_url: must use https unless it is on this machine (loopback)"},
        ConfigCase{"TwoDifferentUrls", Section({{"real_url", "https://other.example.com"}}), {},
                   "payment.real_url: differs from payment.base_url; give one of them"},
        ConfigCase{"BadTestUrl", Section({{"test_url", "http://test.example.com"}}), {},
                   "payment.test_url: must use https unless it is on this machine (loopback)"},
        ConfigCase{"KeyNotLettersAndDigits", Section({{"app_key", "bad-key!"}}), {},
                   "payment.app_key: must be given, letters and digits only"},
        ConfigCase{"SecretNotLettersAndDigits", Section({{"app_secret", "bad secret"}}), {},
                   "payment.app_secret: must be given, letters and digits only"},
        ConfigCase{"BadReturnPath", Section({{"return_path", "return"}}), {},
                   "payment.return_path: must be a path such as /return"},
        ConfigCase{"EnvironmentAlone",
                   nlohmann::json::object(),
                   {{"TESSAROO_PAY_BASE_URL", "https://pay.example.com"},
                    {"TESSAROO_PAY_APP_KEY", kKey},
                    {"TESSAROO_PAY_APP_SECRET", kSecret}},
                   ""},
        ConfigCase{"EnvironmentUrlIsNamed", Section({}), {{"TESSAROO_PAY_BASE_URL", "http://pay.example.com"}},
                   "TESSAROO_PAY_BASE_URL: must use https unless it is on this machine (loopback)"},
        ConfigCase{"EnvironmentKeyIsNamed", Section({}), {{"TESSAROO_PAY_APP_KEY", "bad-key!"}},
                   "TESSAROO_PAY_APP_KEY: must be given, letters and digits only"},
        ConfigCase{"EnvironmentSecretIsNamed", Section({}), {{"TESSAROO_PAY_APP_SECRET", "bad secret"}},
                   "TESSAROO_PAY_APP_SECRET: must be given, letters and digits only"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadPaymentConfig, EnvironmentTakesThePlaceOfTheFileAndTheTestUrlDefaultsToTheBase) {
    std::string error;
    const auto config = ReadPaymentConfig(
        Section({{"support_email", "file@example.com"}, {"ca_file", "/etc/extra.pem"}}), error,
        [](const char* name) -> std::optional<std::string> {
            const std::map<std::string, std::string> env = {{"TESSAROO_PAY_BASE_URL", "https://env.example.com"},
                                                            {"TESSAROO_PAY_APP_KEY", "EnvKey1"},
                                                            {"TESSAROO_PAY_SUPPORT_EMAIL", "env@example.com"}};
            const auto found = env.find(name);
            return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->realUrl, "https://env.example.com");
    EXPECT_EQ(config->testUrl, "https://env.example.com");
    EXPECT_EQ(config->appKey, "EnvKey1");
    EXPECT_EQ(config->appSecret, kSecret);
    EXPECT_EQ(config->supportEmail, "env@example.com");
    EXPECT_EQ(config->caFile, "/etc/extra.pem");
    EXPECT_FALSE(config->developerKeys);
}

// ---- Addresses ----

struct ParseCase {
    const char* url;
    bool parses;
    const char* scheme = "";
    const char* host = "";
    int port = 0;
    const char* path = "";
    const char* query = "";
};

TEST(PageAddress, ParsesWhatDecidesWhereAnAddressGoes) {
    const ParseCase cases[] = {
        {"https://pay.test/return?order_no=1#top", true, "https", "pay.test", 443, "/return", "order_no=1"},
        {"HTTP://PAY.Test:8080", true, "http", "pay.test", 8080, "/", ""},
        {"https://pay.test@evil.example/return", true, "https", "evil.example", 443, "/return", ""},
        {"https://user:pw@pay.test:99/p", true, "https", "pay.test", 99, "/p", ""},
        {"https://pay.test:443@evil.example:8443/return", true, "https", "evil.example", 8443, "/return", ""},
        {"https://[::1]:8443/a?b", true, "https", "[::1]", 8443, "/a", "b"},
        {"https://pay.test?return_url=/return", true, "https", "pay.test", 443, "/", "return_url=/return"},
        {"https://pay.test\\@evil.example/return", false},
        {"https://pay.test/re turn", false},
        {"https://pay.test/\r\nreturn", false},
        {"https://pay.test:0/", false},
        {"https://pay.test:65536/", false},
        {"https://pay.test:80a/", false},
        {"https://:443/", false},
        {"https:/pay.test/return", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hello", false},
        {"/return", false},
        {"", false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = payments::ParseUrl(c.url);
        ASSERT_EQ(parts.has_value(), c.parses);
        if (!parts) continue;
        EXPECT_EQ(parts->scheme, c.scheme);
        EXPECT_EQ(parts->host, c.host);
        EXPECT_EQ(parts->port, c.port);
        EXPECT_EQ(parts->path, c.path);
        EXPECT_EQ(parts->query, c.query);
    }
}

TEST(PageAddress, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.255.0.9", "localhost", "[::1]"}) EXPECT_TRUE(payments::IsLoopbackHost(host)) << host;
    for (const char* host : {"128.0.0.1", "127.1", "127.0.0.256", "127.0.0.1.evil.example", "localhost.evil.example",
                             "[::2]", "0x7f.0.0.1", ""})
        EXPECT_FALSE(payments::IsLoopbackHost(host)) << host;
}

class PaymentHelpersTest : public PaymentTest {};

struct AddressCase {
    const char* url;
    bool closes;  // the service's return or cancel page
    bool loads;   // a page the web view may go to
};

TEST_F(PaymentHelpersTest, OnlyTheServicesOwnReturnAndCancelPagesCloseAPayment) {
    Build();
    const AddressCase cases[] = {
        {"https://pay.test/return", true, true},
        {"https://pay.test/cancel?order_no=PO1", true, true},
        {"HTTPS://PAY.TEST/return", true, true},
        {"https://pay.test:443/return#done", true, true},
        {"https://pay.test:8443/return", false, true},
        {"https://pay.test/Return", false, true},
        {"https://pay.test/return/more", false, true},
        {"https://pay.test/pay/PO1?return_url=https://pay.test/return", false, true},
        {"https://shop.example/pay?next=/cancel", false, true},
        {"https://evil.example/return", false, true},
        {"https://pay.test.evil.example/return", false, true},
        {"https://pay.test@evil.example/return", false, true},
        {"http://pay.test/return", false, false},
        {"http://127.0.0.1/return", false, false},  // plain http only when the service itself is on loopback
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"data:text/html,hello", false, false},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(ctrl->IsCloseAddress(c.url), c.closes) << c.url;
        EXPECT_EQ(ctrl->PageAddressAllowed(c.url), c.loads) << c.url;
    }
}

TEST_F(PaymentHelpersTest, ALoopbackServiceMayUsePlainHttpOnThisMachineOnly) {
    PaymentConfig config = TestConfig("http://127.0.0.1:8080");
    config.returnPath = "/done";
    Build(config);
    const AddressCase cases[] = {
        {"http://127.0.0.1:8080/done", true, true},
        {"http://127.0.0.1:8080/cancel", true, true},
        {"http://127.0.0.1:8080/return", false, true},  // the configured path counts, not the word
        {"http://127.0.0.1:9090/done", false, true},
        {"http://localhost:8080/done", false, true},
        {"http://192.168.1.2:8080/done", false, false},
        {"https://pay.example.com/done", false, true},
    };
    for (const AddressCase& c : cases) {
        EXPECT_EQ(ctrl->IsCloseAddress(c.url), c.closes) << c.url;
        EXPECT_EQ(ctrl->PageAddressAllowed(c.url), c.loads) << c.url;
    }
}

// ---- Time stamps, nonces, order ids ----

TEST_F(PaymentHelpersTest, TimeStampsRoundToTheNearestSecondAndAnExactHalfToEven) {
    Build();
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 0},          {499, 0},        {500, 0},        {501, 1},        {1000, 1},
        {1499, 1},       {1500, 2},       {2500, 2},       {2501, 3},       {3500, 4},
        {1767225600500, 1767225600},      {1767225601500, 1767225602},      {1767225601499, 1767225601},
        {4102444800500, 4102444800},  // 2100: past what 32 bits hold
    };
    for (const auto& [ms, seconds] : cases) {
        ctrl->clock.utcMilliseconds = [ms = ms] { return ms; };
        EXPECT_EQ(ctrl->GetTimeStamp(), seconds) << ms << " ms";
        EXPECT_EQ(ctrl->BaseJsonData()["timestamp"], std::to_string(seconds)) << ms << " ms";
    }
}

TEST_F(PaymentHelpersTest, NoncesAreSevenToNineteenLowerCaseLettersAndDigits) {
    Build();
    std::set<size_t> lengths;
    std::set<char> characters;
    std::set<std::string> nonces;
    for (int i = 0; i < 3000; ++i) {
        const std::string nonce = ctrl->GetNonce();
        ASSERT_GE(nonce.size(), 7u) << nonce;
        ASSERT_LE(nonce.size(), 19u) << nonce;
        for (char c : nonce) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << nonce;
        lengths.insert(nonce.size());
        characters.insert(nonce.begin(), nonce.end());
        nonces.insert(nonce);
    }
    EXPECT_EQ(lengths.size(), 13u);     // every length from 7 to 19 comes up
    EXPECT_EQ(characters.size(), 36u);  // and every character
    EXPECT_EQ(nonces.size(), 3000u);
}

TEST_F(PaymentHelpersTest, OrderIdsInOneMillisecondNeverRepeat) {
    Build();
    const int64_t ms = 1767225600123;
    ctrl->clock.utcMilliseconds = [ms] { return ms; };
    std::set<std::string> ids;
    for (int i = 0; i < 20000; ++i) {
        const std::string id = ctrl->OrderId();
        ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
        ASSERT_GE(std::stoll(id), ms * 1'000'000) << id;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 20000u);
    // A fresh controller: milliseconds, then six random digits.
    Restart();
    ctrl->clock.utcMilliseconds = [ms] { return ms; };
    EXPECT_EQ(std::stoll(ctrl->OrderId()) / 1'000'000, ms);
}

// ---- Contact mail ----

TEST_F(PaymentHelpersTest, TheContactMailIsPercentEncodedWithItsLineBreaks) {
    device = engine::RecordedDevice{"Ann's Phone & Co", "1.2.3"};
    PaymentConfig config = TestConfig();
    config.supportEmail = "help+pay@tessaroo.test";
    Build(config);
    ctrl->depositFailObj->SetActive(true);
    ctrl->contactUsBtn->Click();
    EXPECT_EQ(device.openedUrls(),
              std::vector<std::string>{"mailto:help%2Bpay@tessaroo.test?subject=Hello%20Tessaroo1.2.3"
                                       "&body=%0D%0ADevice%3AAnn%27s%20Phone%20%26%20Co%0D%0ASystem%3A1.2.3%0D%0A"});
}

TEST_F(PaymentHelpersTest, WithoutASupportAddressTheContactButtonOpensNothing) {
    PaymentConfig config = TestConfig();
    config.supportEmail.clear();
    Build(config);
    ctrl->depositFailObj->SetActive(true);
    ctrl->contactUsBtn->Click();
    EXPECT_TRUE(device.openedUrls().empty());
    EXPECT_EQ(Warnings(), std::vector<std::string>{"no support address is configured for the contact mail"});
}

// ---- Player number, developer switches ----

TEST_F(PaymentHelpersTest, ThePlayerNumberSentIsTheStoredOneOrZero) {
    struct Case {
        const char* name;
        std::function<void(engine::Preferences&)> stored;
        const char* sent;
    };
    const Case cases[] = {
        {"made at the first start", [](engine::Preferences&) {}, "1767225600"},
        {"absent", [](engine::Preferences& s) { s.DeleteKey("player_local_id"); }, "0"},
        {"kept as text past 2038", [](engine::Preferences& s) { s.SetString("player_local_id", "4102444800"); },
         "4102444800"},
        {"unreadable text", [](engine::Preferences& s) { s.SetString("player_local_id", "x1"); }, "0"},
    };
    Build();
    for (const Case& c : cases) {
        c.stored(*store);
        EXPECT_EQ(ctrl->BaseJsonData()["app_user_id"], std::string(c.sent)) << c.name;
    }
    store->DeleteKey("player_local_id");
    BuyPack(0);
    EXPECT_EQ(Json::parse(Last().body)["app_user_id"], "0");
}

TEST_F(PaymentHelpersTest, F1ClearsTheStoreOnlyWithDeveloperKeysAndTheNextStartMakesANewPlayer) {
    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer keys" : "no developer keys");
        prefs.DeleteAll();
        EndScene();
        PaymentConfig config = TestConfig();
        config.developerKeys = developer;
        Build(config);
        const std::string first = std::to_string(ctrl->PlayerId());
        ASSERT_EQ(first, std::to_string(ctrl->GetTimeStamp()));
        RunSeconds(3);
        backend().KeyDown(engine::Key::F1);
        RunFrame();
        backend().KeyUp(engine::Key::F1);
        RunFrame();
        EXPECT_EQ(store->HasKey("player_local_id"), !developer);
        EXPECT_EQ(store->HasKey(kShopKey), !developer);
        Restart(config);
        EXPECT_EQ(std::to_string(ctrl->PlayerId()) != first, developer);
        EXPECT_EQ(ctrl->PlayerId(), developer ? ctrl->GetTimeStamp() : std::stoll(first));
    }
}

TEST_F(PaymentHelpersTest, IsTestPicksTheTestServiceOnlyWithDeveloperKeys) {
    struct Case {
        bool developer, isTest;
        const char* service;
    };
    for (const Case& c : {Case{false, false, "https://real.test"}, Case{false, true, "https://real.test"},
                          Case{true, false, "https://real.test"}, Case{true, true, "https://sandbox.test"}}) {
        SCOPED_TRACE(testing::Message() << "developer " << c.developer << ", isTest " << c.isTest);
        EndScene();
        PaymentConfig config = TestConfig("https://real.test");
        config.testUrl = "https://sandbox.test";
        config.developerKeys = c.developer;
        beforeFirstFrame = [&c](PaymentCtrl& p) { p.isTest = c.isTest; };
        Build(config);
        EXPECT_EQ(ctrl->GetThisUrl(), c.service);
        BuyPack(0);
        EXPECT_EQ(Last().url, std::string(c.service) + kWebOrderPath);
    }
}

// ---- One flow at a time ----

TEST_F(PaymentHelpersTest, PackConfirmAndCardButtonsDoNothingWhileAFlowRuns) {
    Build();
    BuyPack(0);
    ASSERT_EQ(http.requests().size(), 1u);
    const auto stillOnePack = [&](const char* when) {
        SCOPED_TRACE(when);
        packButtons[1]->Click();
        EXPECT_EQ(ctrl->depositTxt->text, "$5");
        EXPECT_EQ(ctrl->depositCoinTxt->text, "500");
        ctrl->payButton_final->Click();
        card->payButton_openCredit->Click();
        EXPECT_FALSE(Shown(card->creditCardPanel));
        card->payButton_Credit->Click();
        EXPECT_EQ(CountTo(kWebOrderPath) + CountTo(kCardOrderPath), 1u);
    };
    stillOnePack("ordering");
    OpenPage("PO1");
    stillOnePack("page open");
    views.last().Navigate(std::string(kService) + "/return");
    RunFrame();
    stillOnePack("confirming");
    Answer(LastIndex(), QueryReply(3));
    RunFrame();
    EXPECT_EQ(Balance(), 620);  // the pack confirmed, not the one pressed later
    EXPECT_FALSE(ctrl->FlowRunning());
    packButtons[1]->Click();
    EXPECT_EQ(ctrl->depositCoinTxt->text, "1200");
}

}  // namespace
}  // namespace payments_test
