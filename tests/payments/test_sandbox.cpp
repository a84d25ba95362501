/*
 * Runs a live PaymentSandbox over HTTP and checks its replies against the order state and counters
 * read straight from the same object. An order starts as a signed request, is settled through its
 * page or by sandbox.Pay, and is read back with QueryStatus: 1 while pending, 3 once paid, 2 once
 * cancelled. Refusals come back as HTTP 200 with status "0" and a message, so the tables of bad
 * input compare a fragment of that message. Tests that change options call Restart first, since it
 * replaces both the running service and the client that holds its address and credentials.
 */
#include "tests/payments/test_sandbox_fixture.hpp"

#include "tests/common/TestCertificate.hpp"

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

namespace sandbox_test {
namespace {

using payment_sandbox::Endpoint;

// Used where a test sends a body of its own making. The paths must stay equal to the ones inside
// SignedClient::OrderWeb and OrderCard.
constexpr const char* kWebOrder = "/api/v1/payments/paypal";
constexpr const char* kCardOrder = "/api/v1/payments/credit_card";

TEST_F(SandboxTest, SignedWebOrderGetsAPageOnTheSandbox) {
    const Json reply = client->OrderWeb("1700000000123", "5");
    ASSERT_EQ(reply.value("status", ""), "1") << reply.dump();
    const std::string orderNo = reply["data"].value("order_no", "");
    EXPECT_EQ(reply["data"].value("step", ""), "webview");
    // The unknown-order tests use SB and sixteen zeros, which has this same form, so they ask
    // about a number that looks right but was never given out.
    EXPECT_TRUE(std::regex_match(orderNo, std::regex("SB[0-9]{16}"))) << orderNo;
    const std::string url = reply["data"].value("url", "");
    EXPECT_EQ(url, sandbox.BaseUrl() + "/pay/" + orderNo);

    // The url in the reply is absolute while the client is already bound to the base address, so
    // only its path is requested. The result has to be asserted before use because it holds no
    // response after a transport error.
    const auto page = client->http->Get(PathOf(url).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The three escaped bytes are the UTF-8 form of a long dash, so the match does not depend on
    // the encoding of the source. The space after the last escape matters too: a hex digit there
    // would be read as part of it.
    for (const char* part : {"$5", "Sandbox \xE2\x80\x94 no real money is taken", "id=\"pay\"", "id=\"cancel\""})
        EXPECT_NE(page->body.find(part), std::string::npos) << part;
    EXPECT_EQ(sandbox.OrderState(orderNo), "pending");
    // Still 1 after the page was fetched: opening the page does not count as another web order
    // request.
    EXPECT_EQ(sandbox.counters().Requests(Endpoint::WebOrder), 1);
    EXPECT_EQ(sandbox.counters().Orders("pending"), 1);
}

// Each case spoils one thing of a signed order; the service must refuse it,
// say what was wrong, and make no order.
TEST_F(SandboxTest, OrderChecksRefuseWhatIsWrongAndMakeNoOrder) {
    const std::string secret = sandbox.appSecret();
    // Takes a copy, so the good order stays as it was. The old signature goes first, and the new
    // one is then made over the spoiled members, as WebOrder does it.
    auto resigned = [secret](Json members) {
        members.erase("signature");
        payment_protocol::AddSignature(members, secret);
        return members;
    };
    struct Case {
        const char* name;
        // The result is text and not Json, so that a case can also send a body that does not
        // parse.
        std::function<std::string(Json)> body;  // from a good signed web order
        const char* message;
    };
    // Cases that go through resigned carry a right signature for their wrong content, so the
    // refusal has to name the member itself: amount "0" signed again must give "amount". Cases
    // that skip it leave the signature as the fault: amount turned from "5" to "500" under the old
    // signature must give "signature". A new case has to pick the right one of the two, or it
    // tests another check than its name says.
    const Case cases[] = {
        {"wrong key", [&](Json m) { m["app_key"] = "AAAAAAAAAAAAAAAA"; return resigned(m).dump(); }, "app_key"},
        {"stale timestamp",
         [&](Json m) { m["timestamp"] = std::to_string(std::stoll(Now()) - 3600); return resigned(m).dump(); },
         "timestamp"},
        {"future timestamp",
         [&](Json m) { m["timestamp"] = std::to_string(std::stoll(Now()) + 3600); return resigned(m).dump(); },
         "timestamp"},
        {"timestamp not a number", [&](Json m) { m["timestamp"] = "12ab"; return resigned(m).dump(); }, "timestamp"},
        {"member changed after signing", [](Json m) { m["amount"] = "500"; return m.dump(); }, "signature"},
        {"signed with another secret",
         [](Json m) {
             // The members stay right and the signature is well made, only with a secret the
             // service does not share.
             m.erase("signature");
             payment_protocol::AddSignature(m, "not-the-secret");
             return m.dump();
         },
         "signature"},
        {"missing member", [&](Json m) { m.erase("callback_url"); return resigned(m).dump(); }, "callback_url"},
        {"missing signature", [](Json m) { m.erase("signature"); return m.dump(); }, "signature"},
        {"member not a string", [&](Json m) { m["amount"] = 5; return resigned(m).dump(); }, "amount"},
        {"amount zero", [&](Json m) { m["amount"] = "0"; return resigned(m).dump(); }, "amount"},
        {"amount negative", [&](Json m) { m["amount"] = "-5"; return resigned(m).dump(); }, "amount"},
        {"amount fractional", [&](Json m) { m["amount"] = "4.99"; return resigned(m).dump(); }, "amount"},
        {"amount huge", [&](Json m) { m["amount"] = "99999999999999999999999"; return resigned(m).dump(); }, "amount"},
        {"body not JSON", [](Json) { return std::string("{\"timestamp\": "); }, "not JSON"},
        {"body a JSON list", [](Json m) { return Json::array({m}).dump(); }, "object"},
        {"body deeply nested", [](Json) { return std::string(20000, '[') + std::string(20000, ']'); }, "object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a newly signed order with a current timestamp, so only the spoiled
        // part can be at fault. They share the id order-1, which lets one lookup after the loop
        // show that none was stored.
        const Json reply = SignedClient::Parsed(client->PostText(kWebOrder, c.body(client->WebOrder("order-1"))));
        ASSERT_TRUE(reply.is_object()) << reply.dump();
        EXPECT_EQ(reply.value("status", ""), "0");
        EXPECT_NE(reply.value("message", "").find(c.message), std::string::npos) << reply.dump();
    }
    // The map must have no entry for any state, which is stricter than asking for zero pending
    // orders.
    EXPECT_TRUE(sandbox.counters().ordersByState.empty());
    EXPECT_EQ(sandbox.OrderNoFor("order-1"), "");
}

TEST_F(SandboxTest, CardOrderNeedsEveryCardMember) {
    Json order = client->CardOrder("card-1");
    order.erase("cvc");
    order.erase("signature");
    // Without signing again, the removed cvc would also break the signature, and the refusal might
    // name that instead of the missing member.
    payment_protocol::AddSignature(order, sandbox.appSecret());
    const Json reply = SignedClient::Parsed(client->Post(kCardOrder, order));
    EXPECT_EQ(reply.value("status", ""), "0");
    EXPECT_NE(reply.value("message", "").find("cvc"), std::string::npos) << reply.dump();
}

TEST_F(SandboxTest, OversizedBodyIsTurnedAwayAndTheServiceGoesOn) {
    // 1 << 20 is 1048576 bytes. The raw result is kept because Parsed would report a failure for a
    // status other than 200.
    const auto result = client->PostText(kWebOrder, std::string(1 << 20, 'x'));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
    EXPECT_FALSE(NewOrder("after-the-big-one").empty());
}

TEST_F(SandboxTest, QueryChecksRefuseWhatIsWrong) {
    const std::string orderNo = NewOrder("order-1");
    const std::string good = client->QueryPath(orderNo);
    // The right key with the wrong secret: only the signature can give it away. QueryPath merely
    // builds text, so the table below is filled without sending a request.
    SignedClient stranger(sandbox.BaseUrl(), sandbox.appKey(), "another-secret");
    struct Case {
        const char* name;
        std::string pathAndQuery;
        const char* message;
    };
    // Editing the finished path keeps the signature that was made before the edit, while a path
    // from client->QueryPath is signed correctly for what it asks. So user 43 is turned away by
    // the order lookup and not by the signature, with the same message as for a number that does
    // not exist. The last pattern also removes the & after order_no, so it matches only while
    // another member follows it.
    const Case cases[] = {
        {"signed with another secret", stranger.QueryPath(orderNo), "signature"},
        {"member changed after signing", std::regex_replace(good, std::regex("app_user_id=42"), "app_user_id=43"),
         "signature"},
        {"unknown order", client->QueryPath("SB0000000000000000"), "unknown order_no"},
        {"another player's order", client->QueryPath(orderNo, "43"), "unknown order_no"},
        {"member given twice", good + "&nonce=again", "more than once"},
        {"missing order number", std::regex_replace(good, std::regex("order_no=[^&]*&"), ""), "order_no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json reply = SignedClient::Parsed(client->Get(c.pathAndQuery));
        EXPECT_EQ(reply.value("status", ""), "0");
        EXPECT_NE(reply.value("message", "").find(c.message), std::string::npos) << reply.dump();
    }
}

TEST_F(SandboxTest, QueryValuesArePercentDecodedBeforeTheSignatureIsChecked) {
    // Each special character would do harm if sent raw or decoded wrongly: & and = would split the
    // value, + could turn into a space, and % would start an escape. QueryPath signs the plain
    // text and escapes afterwards, so the signature fits only if the service gets back exactly
    // this name.
    const std::string player = "player one&two=3+4%";
    const Json reply =
        SignedClient::Parsed(client->Post(kWebOrder, client->WebOrder("order-1", "5", player)));
    ASSERT_EQ(reply.value("status", ""), "1") << reply.dump();
    const Json query = client->Query(reply["data"]["order_no"], player);
    EXPECT_EQ(query.value("status", ""), "1") << query.dump();
    EXPECT_EQ(query["data"]["status"], 1);
}

TEST_F(SandboxTest, PayOnThePageTurnsTheOrderPaidAndStaysPaid) {
    const std::string orderNo = NewOrder("order-1");
    EXPECT_EQ(client->QueryStatus(orderNo), 1);

    // The client does not follow redirects unless told to, so the 302 itself can be checked here
    // and its target is fetched in a separate step.
    const auto confirm = client->http->Post(("/pay/" + orderNo + "/confirm").c_str());
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->status, 302);
    EXPECT_EQ(confirm->get_header_value("Location"), sandbox.BaseUrl() + "/return?order_no=" + orderNo);
    const auto done = client->http->Get(PathOf(confirm->get_header_value("Location")).c_str());
    ASSERT_TRUE(done);
    EXPECT_NE(done->body.find("You can close this page"), std::string::npos);

    EXPECT_EQ(client->QueryStatus(orderNo), 3);
    EXPECT_EQ(client->QueryStatus(orderNo), 3);
    EXPECT_EQ(sandbox.counters().Orders("paid"), 1);
    // One query before the payment and two after it; the confirm request and the return page are
    // not counted as queries.
    EXPECT_EQ(sandbox.counters().Requests(Endpoint::Query), 3);
}

TEST_F(SandboxTest, CancelOnThePageFailsTheOrder) {
    const std::string orderNo = NewOrder("order-1");
    const auto cancel = client->http->Get(("/pay/" + orderNo + "/cancel").c_str());
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->status, 302);
    EXPECT_EQ(cancel->get_header_value("Location"), sandbox.BaseUrl() + "/cancel?order_no=" + orderNo);
    // 2 is the final failed state, distinct from 1, which would keep a caller waiting.
    EXPECT_EQ(client->QueryStatus(orderNo), 2);
    // A late Pay does not revive it.
    EXPECT_FALSE(sandbox.Pay(orderNo));
    EXPECT_EQ(client->QueryStatus(orderNo), 2);
}

TEST_F(SandboxTest, PageOfAnUnknownOrderIsNotFound) {
    // A path that climbs out of /pay has to end like an unknown order, with 404.
    for (const char* path : {"/pay/SB0000000000000000", "/pay/SB0000000000000000/confirm", "/pay/../etc/passwd"}) {
        const auto page = client->http->Get(path);
        ASSERT_TRUE(page) << path;
        EXPECT_EQ(page->status, 404) << path;
    }
}

TEST_F(SandboxTest, ReplayedAppOrderIdAnswersTheSameOrder) {
    const std::string first = NewOrder("order-1");
    // NewOrder sends the default amount "5" both times, so this is a true replay: it gets the
    // first order number and leaves one pending order, not two. The later request with "20" reuses
    // the id for something else and is refused.
    EXPECT_EQ(NewOrder("order-1"), first);
    EXPECT_EQ(sandbox.counters().Orders("pending"), 1);
    // The same id for another amount is not the same order.
    const Json other = client->OrderWeb("order-1", "20");
    EXPECT_EQ(other.value("status", ""), "0") << other.dump();
    EXPECT_NE(NewOrder("order-2"), first);
}

TEST_F(SandboxTest, RestartOnTheSameFolderKeepsOrdersAndCredentials) {
    const std::string paid = NewOrder("order-1");
    const std::string pending = NewOrder("order-2");
    ASSERT_TRUE(sandbox.Pay(paid));
    // Copied before the restart, because afterwards the sandbox reports whatever the new start
    // loaded or made.
    const std::string key = sandbox.appKey(), secret = sandbox.appSecret();
    EXPECT_TRUE(std::regex_match(key, std::regex("[A-Za-z0-9]{16}"))) << key;
    EXPECT_TRUE(std::regex_match(secret, std::regex("[A-Za-z0-9]{32}")));

    // The default options name no credentials, so equal values afterwards can only have come from
    // the data folder.
    Restart();
    EXPECT_EQ(sandbox.appKey(), key);
    EXPECT_EQ(sandbox.appSecret(), secret);
    EXPECT_EQ(client->QueryStatus(paid), 3);
    EXPECT_EQ(client->QueryStatus(pending), 1);
    // The link from app_order_id to order number is kept as well: the replay finds the old order,
    // although it is paid by now.
    EXPECT_EQ(NewOrder("order-1"), paid);
}

TEST_F(SandboxTest, GivenCredentialsAreUsedInsteadOfTheKeptOnes) {
    // SetUp has already started once on this folder, so it holds kept credentials that the given
    // ones must override.
    auto options = DefaultOptions();
    options.appKey = "Key0123456789abc";
    options.appSecret = "Secret0123456789Secret0123456789";
    Restart(options);
    EXPECT_EQ(sandbox.appKey(), options.appKey);
    EXPECT_FALSE(NewOrder("order-1").empty());
    // Uses the key now in force, so the refusal is due to the secret alone.
    SignedClient old(sandbox.BaseUrl(), sandbox.appKey(), "some-other-secret");
    EXPECT_EQ(SignedClient::Parsed(old.Post(kWebOrder, old.WebOrder("order-2"))).value("status", ""), "0");
}

TEST_F(SandboxTest, CardOrderShowsAVerificationPageAndKeepsNoCardData) {
    const Json reply = client->OrderCard("20240101-120000-1234567-42");
    ASSERT_EQ(reply.value("status", ""), "1") << reply.dump();
    EXPECT_EQ(reply["data"].value("step", ""), "webview");
    const std::string orderNo = reply["data"].value("order_no", "");
    const auto page = client->http->Get(PathOf(reply["data"].value("url", "")).c_str());
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("Verify"), std::string::npos);
    // The last four digits are meant to be seen on the page; the full number must not be.
    EXPECT_NE(page->body.find("4242"), std::string::npos);
    EXPECT_EQ(page->body.find("4111111111114242"), std::string::npos);
    ASSERT_TRUE(sandbox.Pay(orderNo));
    EXPECT_EQ(client->QueryStatus(orderNo), 3);

    // The files are read only after the service has stopped, so nothing is still being written.
    // TearDown calls Stop once more, which therefore has to be harmless on a stopped sandbox.
    sandbox.Stop();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The run of nine ones lies within the card number, so it also catches a number stored
        // without its last four digits. The name and the cvc are looked for separately.
        for (const char* secret : {"4111111111114242", "111111111", "Lovelace", "7Z3"})
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
    }
}

TEST_F(SandboxTest, CardChargeSwitchPaysAtOnceWithoutAPage) {
    Faults charge;
    // With this switch the order is already paid when the reply arrives, so the query below reads
    // 3 without a call to Pay.
    charge.chargeCards = true;
    sandbox.SetFaults(charge);
    const Json reply = client->OrderCard("card-1");
    ASSERT_EQ(reply.value("status", ""), "1") << reply.dump();
    EXPECT_EQ(reply["data"].value("step", ""), "charged");
    EXPECT_FALSE(reply["data"].contains("url"));
    EXPECT_EQ(client->QueryStatus(reply["data"].value("order_no", "")), 3);
    // Web orders still go through the page.
    EXPECT_EQ(client->OrderWeb("web-1")["data"].value("step", ""), "webview");
}

TEST_F(SandboxTest, TlsWithItsOwnCertificate) {
    auto options = DefaultOptions();
    options.tls = true;
    // Restart hands sandbox.caFile() to the new client, which is how the orders below can trust a
    // certificate the sandbox made itself.
    Restart(options);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(sandbox.BaseUrl().rfind("https://127.0.0.1:", 0), 0u) << sandbox.BaseUrl();
    ASSERT_TRUE(std::filesystem::exists(sandbox.caFile()));
    const std::string orderNo = NewOrder("order-1");
    EXPECT_EQ(client->QueryStatus(orderNo), 1);

    // A client that does not trust the certificate gets no answer.
    httplib::Client untrusting(sandbox.BaseUrl());
    untrusting.set_ca_cert_path("/nonexistent-ca.pem");
    const auto refused = untrusting.Get("/return");
    // The TLS handshake fails before any HTTP is exchanged, so there is no status to check, only a
    // missing result.
    EXPECT_FALSE(refused);

    // The certificate is kept: a restart serves the same one.
    const std::string certificate = [&] {
        std::ifstream in(sandbox.caFile());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    Restart(options);
    std::ifstream in(sandbox.caFile());
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), certificate);
    EXPECT_EQ(client->QueryStatus(orderNo), 1);
    // Only the owner may have rights on the key file. Mode 0600 leaves nothing under this mask,
    // while 0644 would leave 0044 and fail.
    EXPECT_EQ(std::filesystem::status(folder / "sandbox-key.pem").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST_F(SandboxTest, TlsWithAGivenCertificate) {
    const auto certificate = testing_support::MakeTestCertificate();
    auto options = DefaultOptions();
    options.tls = true;
    options.certFile = certificate.certFile;
    options.keyFile = certificate.keyFile;
    Restart(options);
    // A given certificate serves as its own trust file, so the client that Restart built checks
    // the service against it.
    EXPECT_EQ(sandbox.caFile(), certificate.certFile);
    EXPECT_FALSE(NewOrder("order-1").empty());
    // TearDown removes only the fixture's folder, so this one is removed here, after the last
    // connection that needs it.
    std::filesystem::remove_all(certificate.folder);
}

TEST_F(SandboxTest, StartRefusesWhatCannotWork) {
    const auto certificate = testing_support::MakeTestCertificate();
    struct Case {
        const char* name;
        std::function<void(PaymentSandbox::Options&)> change;
        const char* message;
    };
    // The fixture's own sandbox keeps running during the loop and so holds this port.
    const int busyPort = sandbox.port();
    const Case cases[] = {
        {"plain HTTP off loopback", [](auto& o) { o.host = "192.0.2.10"; }, "TLS"},
        {"certificate without key", [&](auto& o) { o.tls = true; o.certFile = certificate.certFile; }, "key"},
        {"key that is no key",
         [&](auto& o) {
             o.tls = true;
             // The certificate file stands in for the key as well: it exists and can be read, but
             // holds no private key.
             o.certFile = certificate.certFile;
             o.keyFile = certificate.certFile;
         },
         "certificate"},
        {"busy port", [&](auto& o) { o.port = busyPort; }, "listen"},
        {"return path not a path", [](auto& o) { o.returnPath = "return"; }, "path"},
        {"no data folder", [](auto& o) { o.dataFolder.clear(); }, "data folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentSandbox other;
        auto options = DefaultOptions();
        // The second sandbox gets its own folder so that it cannot touch the files of the running
        // one. The change is applied afterwards, or the case that clears the folder would be
        // overwritten.
        options.dataFolder = folder / "other";
        c.change(options);
        std::string error;
        EXPECT_FALSE(other.Start(options, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A failed start must leave nothing half running, whichever step refused.
        EXPECT_FALSE(other.Running());
    }
    std::filesystem::remove_all(certificate.folder);
}

}  // namespace
}  // namespace sandbox_test
