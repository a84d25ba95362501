/*
 * Each request is built in steps: Base gives the shared members, WebOrder, CardOrder or QueryPath
 * adds its own and signs last, and Parsed turns the HTTP result into JSON. SandboxTest starts the
 * service before each test, and Restart makes a new client after each start, so address,
 * credentials and trust file match the running sandbox. The data folder belongs to the fixture
 * object and outlives a Restart, but not the test.
 */
#pragma once
// A sandbox on loopback in a fresh data folder, and a client that signs the
// game's three requests the way the game does.
#include <gtest/gtest.h>

#include "payments/PaymentProtocol.hpp"
#include "tools/sandbox/HttpLib.hpp"
#include "tools/sandbox/PaymentSandbox.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace sandbox_test {

using Json = payment_protocol::Json;
using payment_sandbox::Faults;
using payment_sandbox::PaymentSandbox;

inline constexpr const char* kContentType = "application/json;charset=utf-8";

// Whole seconds since the epoch, as text because the service refuses members that are not strings.
// Tests shift it by 3600 to get a timestamp an hour off.
inline std::string Now() {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count());
}

inline std::filesystem::path FreshFolder(const std::string& name) {
    std::random_device device;
    auto folder = std::filesystem::temp_directory_path() /
                  ("tessaroo-" + name + "-" + std::to_string(device()) + std::to_string(device()));
    std::filesystem::create_directories(folder);
    return folder;
}

// Signs members as the game does and sends them; replies are parsed leniently
// so that a test can look at a broken one.
struct SignedClient {
    std::string key, secret;
    std::unique_ptr<httplib::Client> http;

    SignedClient(const std::string& baseUrl, const std::string& key, const std::string& secret,
                 const std::filesystem::path& caFile = {})
        : key(key), secret(secret), http(std::make_unique<httplib::Client>(baseUrl)) {
        // Empty for plain HTTP; with TLS this is the file the service's certificate is checked
        // against.
        if (!caFile.empty()) http->set_ca_cert_path(caFile.c_str());
        // Ten seconds leave ample room for the delay fault, yet a service that hangs cannot block
        // the test run.
        http->set_read_timeout(10, 0);
    }

    Json Base(const std::string& userId = "42") const {
        // The nonce is the same each time, so tests that ask twice rely on the service accepting a
        // repeated one.
        return Json{{"timestamp", Now()}, {"nonce", "k3x9q2m7"}, {"app_key", key}, {"app_user_id", userId}};
    }
    Json WebOrder(const std::string& appOrderId, const std::string& amount = "5",
                  const std::string& userId = "42") const {
        Json members = Base(userId);
        members["app_order_id"] = appOrderId;
        members["amount"] = amount;
        members["callback_url"] = "http://";
        // Has to come last: a member added or changed after this no longer fits the signature.
        payment_protocol::AddSignature(members, secret);
        return members;
    }
    Json CardOrder(const std::string& appOrderId, const std::string& amount = "5") const {
        Json members = Base();
        members["app_order_id"] = appOrderId;
        members["amount"] = amount;
        // The long run of ones and the ending 4242 are both searched for by the test that looks
        // for card data on the page and in the data folder.
        members["card_number"] = "4111111111114242";
        members["country"] = "US";
        members["cvc"] = "7Z3";  // not digits alone: three digits turn up by chance among the store's own
        members["year"] = "2031";
        members["month"] = "07";
        members["first_name"] = "Ada";
        members["last_name"] = "Lovelace";
        members["email"] = "";
        members["callback_url"] = "http://127.0.0.1";
        payment_protocol::AddSignature(members, secret);
        return members;
    }
    std::string QueryPath(const std::string& orderNo, const std::string& userId = "42") const {
        Json members = Base(userId);
        members["order_no"] = orderNo;
        payment_protocol::AddSignature(members, secret);
        // Signed first and escaped after, so the signature covers the plain values and travels in
        // the query string as one more member.
        return "/api/v1/client/orders/query?" + payment_protocol::QueryText(members);
    }

    httplib::Result PostText(const std::string& path, const std::string& body) {
        return http->Post(path.c_str(), body, kContentType);
    }
    httplib::Result Post(const std::string& path, const Json& body) { return PostText(path, body.dump()); }
    httplib::Result Get(const std::string& pathAndQuery) {
        return http->Get(pathAndQuery.c_str(), httplib::Headers{{"Content-Type", kContentType}});
    }

    // The reply of a request that must get through; null JSON when it did not.
    static Json Parsed(const httplib::Result& result) {
        if (!result) {
            // Records the failure but does not end the test; the caller goes on with null JSON.
            ADD_FAILURE() << "transport error " << httplib::to_string(result.error());
            return Json();
        }
        EXPECT_EQ(result->status, 200) << result->body;
        return Json::parse(result->body, nullptr, false);
    }
    Json OrderWeb(const std::string& appOrderId, const std::string& amount = "5") {
        return Parsed(Post("/api/v1/payments/paypal", WebOrder(appOrderId, amount)));
    }
    Json OrderCard(const std::string& appOrderId) {
        return Parsed(Post("/api/v1/payments/credit_card", CardOrder(appOrderId)));
    }
    Json Query(const std::string& orderNo, const std::string& userId = "42") {
        return Parsed(Get(QueryPath(orderNo, userId)));
    }
    // data.status of a query the service answered; -100 otherwise.
    int QueryStatus(const std::string& orderNo) {
        const Json reply = Query(orderNo);
        // The type is tested first because value() throws on anything but an object.
        if (!reply.is_object() || reply.value("status", "") != "1" || !reply["data"]["status"].is_number_integer()) {
            ADD_FAILURE() << "query not answered: " << reply.dump();
            // None of the real statuses 1, 2 and 3, so a comparison in a test cannot match by
            // chance.
            return -100;
        }
        return reply["data"]["status"].get<int>();
    }
};

// The path of an address on the sandbox ("https://127.0.0.1:5/pay/SB1" -> "/pay/SB1").
inline std::string PathOf(const std::string& url) {
    const auto scheme = url.find("://");
    // Starts after "://" so that its slashes are not taken for the path: in an https address the
    // scheme mark is at 5 and the search begins at 8. An address without a path gives "/".
    const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return slash == std::string::npos ? "/" : url.substr(slash);
}

class SandboxTest : public testing::Test {
protected:
    void SetUp() override { Restart(); }
    void TearDown() override {
        // The service lets go of its files before the folder is removed. The error code keeps a
        // failed removal from throwing.
        sandbox.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    PaymentSandbox::Options DefaultOptions() {
        PaymentSandbox::Options options;
        options.dataFolder = folder;
        return options;
    }
    // Stops (if running) and starts again on the same folder.
    void Restart(PaymentSandbox::Options options) {
        sandbox.Stop();
        std::string error;
        // Returns from Restart only, not from the test that called it, and leaves the previous
        // client in place.
        ASSERT_TRUE(sandbox.Start(options, error)) << error;
        client = std::make_unique<SignedClient>(sandbox.BaseUrl(), sandbox.appKey(), sandbox.appSecret(),
                                                sandbox.caFile());
    }
    void Restart() { Restart(DefaultOptions()); }

    // A web order that must be accepted; its order number.
    std::string NewOrder(const std::string& appOrderId) {
        const Json reply = client->OrderWeb(appOrderId);
        EXPECT_EQ(reply.value("status", ""), "1") << reply.dump();
        // Gives an empty string when the reply has no data, so a test can check the result without
        // touching a missing member.
        return reply.is_object() && reply.contains("data") ? reply["data"].value("order_no", "") : "";
    }

    // GoogleTest makes a new fixture object for each test, so each test gets its own folder, while
    // restarts within a test share it.
    std::filesystem::path folder = FreshFolder("sandbox");
    PaymentSandbox sandbox;
    std::unique_ptr<SignedClient> client;
};

}  // namespace sandbox_test
