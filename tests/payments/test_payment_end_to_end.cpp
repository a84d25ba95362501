// The purchase flows over the real HTTP client against the real sandbox on
// loopback, with the scripted web view standing in for the page: the test
// pays or cancels on the sandbox and plays the page starts that follow.
// Real time passes here (the network): frames run with a short sleep, and
// every wait is bounded by a real-time cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/CurlHttp.hpp"
#include "platform/SqlitePreferences.hpp"
#include "tests/payments/PaymentFixture.hpp"
#include "tests/payments/test_sandbox_fixture.hpp"

namespace payments_test {
namespace {

using payment_sandbox::Endpoint;
using payment_sandbox::Faults;

class EndToEndTest : public PaymentTest {
protected:
    ~EndToEndTest() override {
        EndScene();
        curl.reset();  // first: the sandbox would wait for the client's kept-alive connections
        sqlite.reset();
        sandbox.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The sandbox on loopback, and the game on a new scene over a store file.
    void StartSandbox(bool tls) {
        payment_sandbox::PaymentSandbox::Options options;
        options.dataFolder = folder / "sandbox";
        options.tls = tls;
        std::string error;
        ASSERT_TRUE(sandbox.Start(options, error)) << error;
    }
    void StartGame(bool trustSandbox = true) {
        engine::CurlHttpClient::Options options;
        if (trustSandbox) options.extraCaFile = sandbox.caFile().string();
        curl = std::make_unique<engine::CurlHttpClient>(options);
        httpClient = curl.get();
        sqlite = std::make_unique<engine::SqlitePreferences>(folder / "game.sqlite3");
        ASSERT_TRUE(sqlite->IsPersistent());
        store = sqlite.get();
        // The sandbox checks time stamps against its own clock.
        beforeFirstFrame = [](PaymentCtrl& p) { p.clock = PaymentClock::System(); };
        Build(Config());
    }
    // The game quits and starts again: a new scene, a new client, the store opened afresh from its file.
    void RestartGame() {
        EndScene();
        curl.reset();
        sqlite.reset();
        StartGame();
    }
    PaymentConfig Config() const {
        PaymentConfig config = TestConfig(sandbox.BaseUrl());
        config.appKey = sandbox.appKey();
        config.appSecret = sandbox.appSecret();
        config.caFile = sandbox.caFile().string();
        return config;
    }

    // Runs until the flow has ended, or its page is open; the page's order number then.
    std::string RunToPage() {
        const size_t viewsBefore = views.views().size();
        RunReal([&] { return !ctrl->FlowRunning() || (views.views().size() > viewsBefore && Shown(ctrl->paymentPanel)); });
        return ctrl->FlowRunning() ? ctrl->payingOrderId : "";
    }

    // Presses Pay or Cancel on the sandbox's page, then plays the navigation the page makes.
    void PressOnPage(const std::string& button) {
        ASSERT_FALSE(views.last().loads().empty());
        const std::string page = views.last().loads().front();
        sandbox_test::SignedClient client(sandbox.BaseUrl(), sandbox.appKey(), sandbox.appSecret(), sandbox.caFile());
        const std::string action = sandbox_test::PathOf(page) + "/" + button;
        const auto reply = client.http->Post(action.c_str(), "", "application/x-www-form-urlencoded");
        ASSERT_TRUE(reply) << httplib::to_string(reply.error());
        ASSERT_EQ(reply->status, 302) << reply->body;
        std::string next = reply->get_header_value("Location");
        if (!next.empty() && next.front() == '/') next = sandbox.BaseUrl() + next;
        views.last().Redirect(sandbox.BaseUrl() + action, next);
    }
    int64_t Queries() const { return sandbox.counters().Requests(Endpoint::Query); }

    std::filesystem::path folder = sandbox_test::FreshFolder("end-to-end");
    payment_sandbox::PaymentSandbox sandbox;
    std::unique_ptr<engine::CurlHttpClient> curl;
    std::unique_ptr<engine::SqlitePreferences> sqlite;
};

class PaidOverTheNetwork : public EndToEndTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PaidOverTheNetwork, AWebOrderIsPaidAndCreditedOnce) {
    StartSandbox(GetParam());
    StartGame();
    BuyPack(0);
    const std::string orderNo = RunToPage();
    ASSERT_FALSE(orderNo.empty());
    EXPECT_EQ(views.last().loads(), std::vector<std::string>{sandbox.BaseUrl() + "/pay/" + orderNo});
    EXPECT_EQ(Record(orderNo), "pending");
    EXPECT_FALSE(Shown(ctrl->waitingObj));

    RunReal([&] { return Queries() >= 1; });  // polled while the page is open
    PressOnPage("confirm");
    RunReal([&] { return !ctrl->FlowRunning(); });
    EXPECT_EQ(sandbox.OrderState(orderNo), "paid");
    EXPECT_EQ(Record(orderNo), "credited");
    EXPECT_EQ(Balance(), 620);
    EXPECT_FALSE(views.last().IsOpen());
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    EXPECT_FALSE(Shown(ctrl->paymentPanel));
    EXPECT_FALSE(Shown(ctrl->depositFailObj));
    EXPECT_EQ(std::count(Warnings().begin(), Warnings().end(), "pay success !!"), 1);

    // Nothing more is asked, and a reopened store credits nothing more.
    const int64_t queries = Queries();
    ctrl->storeBtn->Click();
    RunSeconds(5);
    RunReal([&] { return !ctrl->Recovering(); });
    EXPECT_EQ(Queries(), queries);
    EXPECT_EQ(Balance(), 620);
}

INSTANTIATE_TEST_SUITE_P(Transport, PaidOverTheNetwork, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

TEST_F(EndToEndTest, HttpsWithoutTheSandboxsCertificateFailsTheOrderWithACertificateError) {
    StartSandbox(true);
    StartGame(false);
    BuyPack(0);
    RunReal([&] { return !ctrl->FlowRunning(); });
    EXPECT_TRUE(Shown(ctrl->depositFailObj));
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    EXPECT_TRUE(views.views().empty());
    EXPECT_EQ(sandbox.counters().Requests(Endpoint::WebOrder), 0);
    EXPECT_EQ(Balance(), 120);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Payments: web err ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("certificate"), std::string::npos) << errors[0];
}

TEST_F(EndToEndTest, AnOrderPaidBeforeTheSandboxAndTheGameStoppedIsCreditedOnceAfterBothRestart) {
    StartSandbox(false);
    StartGame();
    BuyPack(0);
    const std::string orderNo = RunToPage();
    ASSERT_FALSE(orderNo.empty());
    ASSERT_TRUE(sandbox.Pay(orderNo));
    sandbox.Stop();
    RunSeconds(0.5);  // the game goes on a moment with the service gone, then quits with its page open
    EXPECT_EQ(Record(orderNo), "pending");
    EXPECT_EQ(Balance(), 120);

    StartSandbox(false);  // the same folder, on a new port: the game's settings follow
    ASSERT_EQ(sandbox.OrderState(orderNo), "paid");
    RestartGame();
    RunReal([&] { return Record(orderNo) == "credited"; });
    RunReal([&] { return !ctrl->Recovering(); });
    EXPECT_EQ(Balance(), 620);
    EXPECT_EQ(Queries(), 1);

    RestartGame();
    RunReal([&] { return !ctrl->Recovering(); });
    RunSeconds(3);
    EXPECT_EQ(Balance(), 620);
    EXPECT_EQ(Queries(), 1);
    EXPECT_EQ(shop->GetCurrentCoin(), 620);
}

// A short run of orders against a misbehaving sandbox, then one opening of the
// coin store with the sandbox behaving again.
TEST_F(EndToEndTest, AMisbehavingServiceNeverCreditsTwiceAndEveryOrderEndsAsItShould) {
    enum class Press { Nothing, Pay, Cancel, PayAfterClose, NeverPay };
    struct Case {
        const char* name;
        Faults faults;
        int pollsFirst = 0;  // polls of the open page before the press
        Press press = Press::Pay;
        const char* end = "credited";  // the record once the store has been opened again; "none": no order
    };
    const auto orders = [](Faults f) {
        f.endpoints = payment_sandbox::kWebOrderBit;
        return f;
    };
    const auto queries = [](Faults f, int times) {
        f.endpoints = payment_sandbox::kQueryBit;
        f.times = times;
        return f;
    };
    const auto make = [](auto change) {
        Faults f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"dropped order", orders(make([](Faults& f) { f.dropConnection = true; })), 0, Press::Nothing, "none"},
        {"503 order", orders(make([](Faults& f) { f.httpStatus = 503; })), 0, Press::Nothing, "none"},
        {"order not JSON", orders(make([](Faults& f) { f.notJson = true; })), 0, Press::Nothing, "none"},
        {"order without data.url", orders(make([](Faults& f) { f.omitMember = "data.url"; })), 0, Press::Nothing, "none"},
        {"two steps other than webview", make([](Faults& f) {
             f.endpoints = payment_sandbox::kWebOrderBit;
             f.wrongStep = true;
             f.times = 2;
         })},
        {"dropped polls", queries(make([](Faults& f) { f.dropConnection = true; }), 2), 3},
        {"500 polls", queries(make([](Faults& f) { f.httpStatus = 500; }), 2), 3},
        {"polls not JSON", queries(make([](Faults& f) { f.notJson = true; }), 2), 3},
        {"polls without data.status", queries(make([](Faults& f) { f.omitMember = "data.status"; }), 2), 3},
        {"text status", queries(make([](Faults& f) { f.queryStatus = "3x"; }), 2), 3},
        {"fractional status", queries(make([](Faults& f) { f.queryStatus = 3.5; }), 2), 3},
        {"paid at the second query after closing", make([](Faults& f) { f.paidAfterQueries = 2; })},
        {"paid at the third query: after the flow gave up", make([](Faults& f) { f.paidAfterQueries = 3; })},
        {"cancelled", Faults{}, 0, Press::Cancel, "failed"},
        {"paid after the page closed", make([](Faults& f) { f.payOnlyByApi = true; }), 0, Press::PayAfterClose},
        {"never paid", make([](Faults& f) { f.payOnlyByApi = true; }), 0, Press::NeverPay, "pending"},
    };

    StartSandbox(false);
    StartGame();
    std::vector<std::string> orderNos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.ClearFaults();
        sandbox.SetFaults(c.faults);
        ctrl->depositFailCloseBtn->Click();
        BuyPack(0);
        const std::string orderNo = RunToPage();
        orderNos.push_back(orderNo);
        if (c.press == Press::Nothing) {
            EXPECT_TRUE(orderNo.empty());
            EXPECT_TRUE(Shown(ctrl->depositFailObj));
        } else if (!orderNo.empty()) {
            const int64_t polled = Queries();
            RunReal([&] { return Queries() >= polled + c.pollsFirst; });
            PressOnPage(c.press == Press::Cancel ? "cancel" : "confirm");
            RunReal([&] { return !ctrl->FlowRunning(); });
        } else {
            ADD_FAILURE() << "no page opened";
        }
        EXPECT_FALSE(ctrl->FlowRunning());
        EXPECT_FALSE(Shown(ctrl->waitingObj));
        EXPECT_FALSE(Shown(ctrl->paymentPanel));
        for (const std::string& e : TakeErrors()) EXPECT_EQ(e.rfind("Payments: web err ", 0), 0u) << e;
    }

    sandbox.ClearFaults();
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].press == Press::PayAfterClose) {
            EXPECT_TRUE(sandbox.MarkPaid(orderNos[i]));
        }
    }
    ctrl->storeBtn->Click();
    RunReal([&] { return !ctrl->Recovering(); });

    int credited = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        if (orderNos[i].empty()) {
            EXPECT_EQ(std::string(cases[i].end), "none");
            continue;
        }
        EXPECT_EQ(Record(orderNos[i]), cases[i].end);
        const std::string atService = sandbox.OrderState(orderNos[i]);
        EXPECT_EQ(atService, Record(orderNos[i]) == "credited" ? "paid" : Record(orderNos[i]));
        credited += Record(orderNos[i]) == "credited";
    }
    EXPECT_EQ(Balance(), 120 + 500 * credited);
    EXPECT_FALSE(Shown(ctrl->waitingObj));

    // Asking again finds nothing more to credit.
    const int balance = Balance();
    RunSeconds(10);
    ctrl->storeBtn->Click();
    RunReal([&] { return !ctrl->Recovering(); });
    EXPECT_EQ(Balance(), balance);
}

TEST_F(EndToEndTest, ACardChargedAtOnceIsSentOnceAndConfirmedByQueriesOnly) {
    StartSandbox(true);
    Faults charge;
    charge.chargeCards = true;
    sandbox.SetFaults(charge);
    StartGame();
    packButtons[0]->Click();
    card->payButton_openCredit->Click();
    RunFrame();  // the form's first frame
    form->capsule_firstName->inputField()->SetText("Ada");
    form->capsule_lastName->inputField()->SetText("Lovelace");
    form->capsule_cardNum->inputField()->SetText("4111111111111111");
    form->capsule_cvc->inputField()->SetText("737");
    form->capsule_email->inputField()->SetText("ada@example.com");
    form->year = "2031";
    form->month = "07";
    card->payButton_Credit->Click();
    EXPECT_EQ(form->capsule_cardNum->text(), "");  // cleared once sent
    RunReal([&] { return !ctrl->FlowRunning(); });

    EXPECT_EQ(sandbox.counters().Requests(Endpoint::CardOrder), 1);
    EXPECT_EQ(sandbox.counters().Requests(Endpoint::WebOrder), 0);
    EXPECT_GE(Queries(), 1);
    EXPECT_TRUE(views.views().empty());
    EXPECT_EQ(Balance(), 620);
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    EXPECT_FALSE(Shown(card->creditCardPanel));
    const auto orders = PaymentOrderBook::Load(*store);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(ToString(orders[0].state), std::string("credited"));
    EXPECT_EQ(orders[0].kind, OrderKind::Card);
    EXPECT_EQ(sandbox.OrderState(orders[0].orderNo), "paid");
    RunSeconds(5);
    EXPECT_EQ(sandbox.counters().Requests(Endpoint::CardOrder), 1);
}

}  // namespace
}  // namespace payments_test
