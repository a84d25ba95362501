// The web flow on the scripted HTTP client and web view: what is sent, when,
// and what the player sees for each reply.
#include <gtest/gtest.h>

#include <algorithm>

#include "payments/PaymentProtocol.hpp"
#include "tests/payments/PaymentFixture.hpp"

namespace payments_test {
namespace {

std::vector<std::string> Names(const Json& members) {
    std::vector<std::string> names;
    for (const auto& [name, value] : members.items()) names.push_back(name);
    return names;
}

class PurchaseFlowTest : public PaymentTest {};

TEST_F(PurchaseFlowTest, ConfirmedPackIsOrderedShownPolledAndCreditedOnce) {
    Build();
    packButtons[0]->Click();
    EXPECT_TRUE(Shown(ctrl->payPanelObj));
    EXPECT_EQ(ctrl->depositTxt->text, "$5");
    EXPECT_EQ(ctrl->depositCoinTxt->text, "500");
    EXPECT_EQ(ctrl->finalCoinTxt->text, "620");
    ctrl->payButton_final->Click();

    ASSERT_EQ(http.requests().size(), 1u);
    const engine::HttpRequest order = Last();
    EXPECT_EQ(order.method, "POST");
    EXPECT_EQ(order.url, std::string(kService) + kWebOrderPath);
    EXPECT_EQ(order.headers, (decltype(order.headers){{"Content-Type", "application/json;charset=utf-8"}}));
    EXPECT_EQ(order.timeoutSeconds, 20);
    const Json body = Json::parse(order.body);
    EXPECT_EQ(Names(body), (std::vector<std::string>{"timestamp", "nonce", "app_key", "app_user_id", "app_order_id",
                                                     "amount", "callback_url", "signature"}));
    EXPECT_EQ(body["timestamp"], "1767225600");
    EXPECT_EQ(body["app_user_id"], "1767225600");  // player_local_id, made at the first start
    EXPECT_EQ(body["amount"], "5");
    EXPECT_EQ(body["callback_url"], "http://");
    EXPECT_TRUE(payment_protocol::SignatureHolds(body, TestConfig().appSecret));
    EXPECT_TRUE(Shown(ctrl->waitingObj));

    OpenPage("PO1");
    EXPECT_EQ(views.last().loads(), std::vector<std::string>{std::string(kService) + "/pay/PO1"});
    EXPECT_TRUE(Shown(ctrl->paymentPanel));
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    EXPECT_EQ(Record("PO1"), "pending");  // written before the page opened

    RunSeconds(2);
    ASSERT_EQ(http.requests().size(), 2u);
    const engine::HttpRequest query = Last();
    EXPECT_EQ(query.method, "GET");
    EXPECT_EQ(query.url.rfind(std::string(kService) + kQueryPath, 0), 0u) << query.url;
    EXPECT_EQ(query.headers, order.headers);
    EXPECT_EQ(query.timeoutSeconds, 20);
    Json members = Json::object();
    std::vector<std::string> names;
    for (const auto& [name, value] : QueryMembers(query.url)) {
        names.push_back(name);
        members[name] = value;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"timestamp", "nonce", "app_key", "app_user_id", "order_no", "signature"}));
    EXPECT_EQ(members["order_no"], "PO1");
    EXPECT_TRUE(payment_protocol::SignatureHolds(members, TestConfig().appSecret));

    Answer(1, QueryReply(3));
    RunFrame();
    EXPECT_EQ(Balance(), 620);
    EXPECT_EQ(ctrl->playerCoinTxt_deposit->text, "620");
    EXPECT_EQ(Record("PO1"), "credited");
    EXPECT_FALSE(views.last().IsOpen());
    EXPECT_FALSE(Shown(ctrl->paymentPanel));
    EXPECT_FALSE(Shown(ctrl->payPanelObj));
    EXPECT_FALSE(ctrl->FlowRunning());
    EXPECT_EQ(Warnings(), std::vector<std::string>{"pay success !!"});
    RunSeconds(10);
    EXPECT_EQ(http.requests().size(), 2u);  // no query after the order is paid
}

TEST_F(PurchaseFlowTest, FiveRepliesWithoutAPageMakeFiveOrdersThenTheFailurePanel) {
    Build();
    BuyPack(0);
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(http.pending(), std::vector<size_t>{LastIndex()});
        ids.push_back(Json::parse(Last().body)["app_order_id"]);
        EXPECT_FALSE(Shown(ctrl->depositFailObj));
        Answer(LastIndex(), NoPageReply());
        RunFrame();
    }
    EXPECT_EQ(CountTo(kWebOrderPath), 5u);
    EXPECT_TRUE(Shown(ctrl->depositFailObj));
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());  // a new id for every attempt
    RunSeconds(5);
    EXPECT_EQ(http.requests().size(), 5u);
}

// Real time: a paused game must not stop a payment.
TEST_F(PurchaseFlowTest, PollsEveryTwoSecondsOfRealTimeWhilePaused) {
    Build();
    BuyPack(0);
    OpenPage("PO1");
    scene().time().SetTimeScale(0);
    std::vector<double> sentAt;
    const double opened = scene().time().realtimePrecise();
    while (sentAt.size() < 3) {
        const size_t before = http.requests().size();
        RunFrame();
        if (http.requests().size() > before) {
            sentAt.push_back(scene().time().realtimePrecise() - opened);
            Answer(LastIndex(), QueryReply(0));
        }
        ASSERT_LT(scene().time().realtimePrecise() - opened, 10);
    }
    const double frame = 1.0 / 60;
    // The wait begins a frame before the page is seen; each poll waits 2 s after the last reply.
    EXPECT_NEAR(sentAt[0], 2 - frame, frame + 1e-6);
    EXPECT_NEAR(sentAt[1] - sentAt[0], 2 + frame, frame + 1e-6);
    EXPECT_NEAR(sentAt[2] - sentAt[1], 2 + frame, frame + 1e-6);
    EXPECT_EQ(std::count(Warnings().begin(), Warnings().end(), "wait for more time"), 2);
}

TEST_F(PurchaseFlowTest, ReturnPageQueriesAtOnceAndOnceMoreThenGivesUpKeepingTheOrder) {
    Build();
    BuyPack(0);
    OpenPage("PO1");
    views.last().Navigate(std::string(kService) + "/return?order_no=PO1");
    RunFrame();
    EXPECT_FALSE(views.last().IsOpen());
    EXPECT_FALSE(Shown(ctrl->paymentPanel));
    EXPECT_TRUE(Shown(ctrl->waitingObj));
    ASSERT_EQ(http.pending(), std::vector<size_t>{1});  // at once
    Answer(1, QueryReply(1));
    RunFrame();
    const double answered = scene().time().realtimePrecise();
    ASSERT_TRUE(RunUntil([&] { return http.requests().size() == 3; }, 200));
    EXPECT_NEAR(scene().time().realtimePrecise() - answered, 1.5, 1.0 / 60 + 1e-6);
    Answer(2, QueryReply(0));
    RunFrame();
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    EXPECT_FALSE(Shown(ctrl->depositFailObj));
    EXPECT_FALSE(ctrl->FlowRunning());
    EXPECT_EQ(Balance(), 120);
    EXPECT_EQ(Record("PO1"), "pending");  // asked about again later
    RunSeconds(10);
    EXPECT_EQ(http.requests().size(), 3u);
}

// data.status of a query while the page is open, by its text form.
TEST_F(PurchaseFlowTest, QueryStatusWhileThePageIsOpen) {
    struct Case {
        Json status;
        const char* outcome;  // "paid", "pending", "failed", "bad"
    } cases[] = {
        {3, "paid"},          {"3", "paid"},      {1, "pending"},   {0, "pending"}, {"-4", "pending"},
        {2, "failed"},        {4, "failed"},      {"5", "failed"},  {3.5, "bad"},   {"3x", "bad"},
        {true, "bad"},        {nullptr, "bad"},   {Json::array(), "bad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.dump());
        EndScene();
        prefs.DeleteAll();
        Build();
        BuyPack(0);
        OpenPage("PO1");
        RunSeconds(2);
        Answer(LastIndex(), QueryReply(c.status));
        RunFrame();
        const std::string outcome = c.outcome;
        EXPECT_EQ(Balance(), outcome == "paid" ? 620 : 120);
        EXPECT_EQ(Record("PO1"), outcome == "paid" ? "credited" : outcome == "failed" ? "failed" : "pending");
        EXPECT_EQ(views.last().IsOpen(), outcome == "pending" || outcome == "bad");
        EXPECT_EQ(Shown(ctrl->depositFailObj), outcome == "failed");
        const auto errors = TakeErrors();
        EXPECT_EQ(errors.size(), outcome == "bad" ? 1u : 0u);
        if (outcome == "bad") {
            EXPECT_EQ(errors[0].rfind("Payments: web err ", 0), 0u) << errors[0];
        }
        if (outcome == "failed") {
            EXPECT_NE(std::find(Warnings().begin(), Warnings().end(), "pay fail !!"), Warnings().end());
        }
        if (outcome == "pending" || outcome == "bad") {
            RunSeconds(2.1);  // the polling goes on
            EXPECT_EQ(http.pending().size(), 1u);
        }
    }
}

TEST_F(PurchaseFlowTest, BadOrderRepliesShowTheFailurePanelAndSayWhy) {
    struct Case {
        const char* body;
        const char* reason;
    } cases[] = {
        {"<html>busy</html>", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {R"({"data":{}})", "without status"},
        {R"({"status":"1"})", "without data"},
        {R"({"status":1,"data":{"order_no":"PO1"}})", "without data.step"},
        {R"({"status":"1","data":{"step":"webview","order_no":"PO1"}})", "without data.url"},
        {R"({"status":"1","data":{"step":"webview","url":"https://pay.test/p"}})", "without data.order_no"},
        {R"j({"status":"1","data":{"step":"webview","order_no":"PO1","url":"javascript:alert(1)"}})j", "address"},
        {R"({"status":"1","data":{"step":"webview","order_no":"PO1","url":"http://pay.test/p"}})", "address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EndScene();
        Build();
        BuyPack(0);
        http.Answer(LastIndex(), 200, c.body);
        RunFrame();
        EXPECT_TRUE(Shown(ctrl->depositFailObj));
        EXPECT_FALSE(Shown(ctrl->waitingObj));
        EXPECT_TRUE(views.views().empty());
        EXPECT_FALSE(ctrl->FlowRunning());
        const auto errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Payments: web err ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
    }
}

TEST_F(PurchaseFlowTest, TransportFailures) {
    Build();
    // The order: logged, failure panel.
    BuyPack(0);
    http.FailTransport(0, "Connection refused");
    RunFrame();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Payments: web err Connection refused"});
    EXPECT_TRUE(Shown(ctrl->depositFailObj));
    ctrl->depositFailCloseBtn->Click();
    BuyPack(0);
    http.Answer(1, 503, "down");
    RunFrame();
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Payments: web err HTTP 503"});

    // A query while the page is open: quiet, and the polling goes on.
    ctrl->depositFailCloseBtn->Click();
    BuyPack(0);
    OpenPage("PO1");
    RunSeconds(2);
    http.FailTransport(LastIndex(), "Timeout was reached");
    RunFrame();
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_TRUE(views.last().IsOpen());
    RunSeconds(2.1);
    ASSERT_EQ(http.pending().size(), 1u);
    // After the page closed: the flow gives up, the order stays pending.
    views.last().Navigate(std::string(kService) + "/cancel");
    RunFrame();
    EXPECT_EQ(http.status(http.requests().size() - 2), engine::ScriptedHttpClient::Status::Cancelled);
    http.FailTransport(LastIndex(), "Timeout was reached");
    RunFrame();
    EXPECT_FALSE(Shown(ctrl->waitingObj));
    EXPECT_FALSE(ctrl->FlowRunning());
    EXPECT_EQ(Record("PO1"), "pending");
    RunSeconds(5);
    EXPECT_TRUE(http.pending().empty());
}

TEST_F(PurchaseFlowTest, APageClosesItsFlowOnceWhateverSaysSo) {
    Build();
    BuyPack(0);
    OpenPage("PO1");
    // The service redirects through its return page; the player then taps the close button too.
    views.last().Redirect(std::string(kService) + "/return", std::string(kService) + "/return?again=1");
    RunFrame();
    ReleaseOver(*btnClose);
    ASSERT_EQ(http.pending(), std::vector<size_t>{1});  // one close, one query
    Answer(1, QueryReply(3));
    RunFrame();
    EXPECT_EQ(Balance(), 620);
    // Later: another release over "btn_close", and the next flow's duplicate "paid".
    ReleaseOver(*btnClose);
    EXPECT_EQ(http.requests().size(), 2u);
    BuyPack(1);
    OpenPage("PO2");
    RunSeconds(2);
    Answer(LastIndex(), QueryReply(3));
    RunFrame();
    EXPECT_EQ(Balance(), 620 + 1200);
    EXPECT_FALSE(ctrl->CreditOrder("PO1"));
    EXPECT_FALSE(ctrl->CreditOrder("PO2"));
    EXPECT_EQ(Balance(), 620 + 1200);
}

}  // namespace
}  // namespace payments_test
