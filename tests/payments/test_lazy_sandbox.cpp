// The game's own sandbox is only prepared at start (store, keys, port) and its
// server starts with the first request to it: a game that never opens the coin
// store runs none of its threads. Real time passes here (loopback); every wait
// is bounded by a real-time cap.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/CurlHttp.hpp"
#include "platform/SqlitePreferences.hpp"
#include "tests/payments/PaymentFixture.hpp"
#include "tests/payments/test_sandbox_fixture.hpp"
#include "tools/sandbox/SandboxOnDemand.hpp"

namespace payments_test {
namespace {

using payment_sandbox::Endpoint;

size_t ThreadsOfThisProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

class LazySandboxTest : public PaymentTest {
protected:
    ~LazySandboxTest() override {
        EndScene();
        client.reset();  // first: the sandbox would wait for the client's kept-alive connections
        sqlite.reset();
        sandbox.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void Prepare() {
        payment_sandbox::PaymentSandbox::Options options;
        options.dataFolder = folder / "sandbox";
        std::string error;
        ASSERT_TRUE(sandbox.Prepare(options, error)) << error;
    }
    // The game's client as the app makes it for its own sandbox.
    void MakeClient() {
        auto curl = std::make_unique<engine::CurlHttpClient>(engine::CurlHttpClient::Options{});
        client = std::make_unique<payment_sandbox::ServeOnFirstRequest>(sandbox, std::move(curl));
    }
    std::shared_ptr<engine::HttpCall> Get(engine::HttpClient& through, const std::string& url) {
        engine::HttpRequest request;
        request.url = url;
        request.timeoutSeconds = 10;
        return through.Send(request);
    }
    bool PollUntil(engine::HttpClient& through, const std::function<bool()>& done, double capSeconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(capSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            through.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::filesystem::path folder = sandbox_test::FreshFolder("lazy-sandbox");
    payment_sandbox::PaymentSandbox sandbox;
    std::unique_ptr<payment_sandbox::ServeOnFirstRequest> client;
    std::unique_ptr<engine::SqlitePreferences> sqlite;
};

TEST_F(LazySandboxTest, APreparedSandboxHasItsAddressAndKeysButNoThreadAndHoldsConnectionsUntilItServes) {
    const size_t threadsBefore = ThreadsOfThisProcess();
    Prepare();
    EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore);
    EXPECT_TRUE(sandbox.Running());
    EXPECT_FALSE(sandbox.Serving());
    EXPECT_EQ(sandbox.BaseUrl(), "http://127.0.0.1:" + std::to_string(sandbox.port()));
    EXPECT_EQ(sandbox.appKey().size(), 16u);
    EXPECT_EQ(sandbox.appSecret().size(), 32u);

    // Straight through curl, not the game's client: nothing starts the server.
    engine::CurlHttpClient curl(engine::CurlHttpClient::Options{});
    auto call = Get(curl, sandbox.BaseUrl() + "/pay/SB0000000000000000");
    EXPECT_FALSE(PollUntil(curl, [&] { return call->done(); }, 0.3)) << "answered before the server ran";
    EXPECT_EQ(sandbox.counters().Requests(Endpoint::Page), 0);

    std::string error;
    ASSERT_TRUE(sandbox.Serve(error)) << error;
    EXPECT_TRUE(sandbox.Serving());
    ASSERT_TRUE(PollUntil(curl, [&] { return call->done(); }));
    EXPECT_FALSE(call->response().transportError) << call->response().error;
    EXPECT_EQ(call->response().status, 404);
    EXPECT_TRUE(sandbox.Serve(error));  // serving already: nothing more
}

TEST_F(LazySandboxTest, TheFirstRequestToTheSandboxStartsItAndOthersDoNot) {
    Prepare();
    MakeClient();
    // Another origin (a closed port) is only passed on.
    auto elsewhere = Get(*client, "http://127.0.0.1:1/x");
    ASSERT_TRUE(PollUntil(*client, [&] { return elsewhere->done(); }));
    EXPECT_TRUE(elsewhere->response().transportError);
    // A path that merely begins like the sandbox's port is another origin too.
    auto longerPort = Get(*client, sandbox.BaseUrl() + "0/x");
    EXPECT_FALSE(client->StartAsked());
    EXPECT_FALSE(sandbox.Serving());

    auto call = Get(*client, sandbox.BaseUrl() + "/pay/SB0000000000000000");
    EXPECT_TRUE(client->StartAsked());
    ASSERT_TRUE(PollUntil(*client, [&] { return call->done(); }));
    EXPECT_EQ(call->response().status, 404) << call->response().error;
    EXPECT_TRUE(sandbox.Serving());
    EXPECT_EQ(sandbox.counters().Requests(Endpoint::Page), 1);
}

TEST_F(LazySandboxTest, ASandboxStoppedBeforeItServedRefusesWaitingConnectionsAndSaysItCannotStart) {
    Prepare();
    const int port = sandbox.port();
    engine::CurlHttpClient curl(engine::CurlHttpClient::Options{});
    auto waiting = Get(curl, sandbox.BaseUrl() + "/pay/SB0000000000000000");
    EXPECT_FALSE(PollUntil(curl, [&] { return waiting->done(); }, 0.2));
    sandbox.Stop();
    ASSERT_TRUE(PollUntil(curl, [&] { return waiting->done(); }, 5)) << "the waiting connection was left hanging";
    EXPECT_TRUE(waiting->response().transportError);

    // The port is free again.
    payment_sandbox::PaymentSandbox again;
    payment_sandbox::PaymentSandbox::Options options;
    options.dataFolder = folder / "again";
    options.port = port;
    std::string error;
    EXPECT_TRUE(again.Prepare(options, error)) << error;
    again.Stop();

    // The game's client, on a sandbox that can no longer start: its request fails, and the log says why once.
    MakeClient();
    auto call = Get(*client, "http://127.0.0.1:" + std::to_string(port) + "/pay/SB0000000000000000");
    ASSERT_TRUE(PollUntil(*client, [&] { return call->done(); }));
    EXPECT_TRUE(call->response().transportError);
    // The failed start is found on the starter's thread, which may finish after the refused call.
    std::vector<std::string> errors;
    ASSERT_TRUE(PollUntil(*client, [&] {
        for (std::string& e : TakeErrors()) errors.push_back(std::move(e));
        return !errors.empty();
    }, 5)) << "the failed start was never logged";
    client->Poll();
    for (std::string& e : TakeErrors()) errors.push_back(std::move(e));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Payments: the local payment sandbox cannot start: the payment sandbox was not prepared, "
                         "or has stopped");
}

// The game as the app builds it for its own sandbox: the store opens and nothing
// starts; the order starts the server, the page opens and the payment is credited.
TEST_F(LazySandboxTest, ThePurchaseStartsTheSandboxAndIsPaidAsUsual) {
    Prepare();
    MakeClient();
    httpClient = client.get();
    sqlite = std::make_unique<engine::SqlitePreferences>(folder / "game.sqlite3");
    store = sqlite.get();
    beforeFirstFrame = [](PaymentCtrl& p) { p.clock = PaymentClock::System(); };
    PaymentConfig config = TestConfig(sandbox.BaseUrl());
    config.appKey = sandbox.appKey();
    config.appSecret = sandbox.appSecret();
    config.embeddedSandbox = true;
    Build(config);
    ctrl->storeBtn->Click();
    RunSeconds(1);
    EXPECT_FALSE(client->StartAsked());
    EXPECT_FALSE(sandbox.Serving());

    BuyPack(0);
    RunFrame();
    EXPECT_TRUE(Shown(ctrl->waitingObj));  // while the server starts and answers
    EXPECT_TRUE(client->StartAsked());
    RunReal([&] { return !ctrl->FlowRunning() || (!views.views().empty() && Shown(ctrl->paymentPanel)); });
    ASSERT_TRUE(ctrl->FlowRunning());
    EXPECT_TRUE(sandbox.Serving());
    const std::string orderNo = ctrl->payingOrderId;
    ASSERT_TRUE(sandbox.Pay(orderNo));
    views.last().CloseByUser();
    RunReal([&] { return !ctrl->FlowRunning(); });
    EXPECT_EQ(Record(orderNo), "credited");
    EXPECT_EQ(Balance(), 620);
}

}  // namespace
}  // namespace payments_test
