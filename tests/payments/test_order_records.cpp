// Crediting exactly once through the stored order record, and asking again
// about orders left pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "payments/PaymentOrders.hpp"
#include "tests/payments/PaymentFixture.hpp"

namespace payments_test {
namespace {

class OrderRecordTest : public PaymentTest {
protected:
    // Runs one flow to the point where it gave up: page opened, closed, two pending answers.
    void GiveUp(const std::string& orderNo) {
        BuyPack(0);
        OpenPage(orderNo);
        views.last().Navigate(std::string(kService) + "/cancel");
        RunFrame();
        Answer(LastIndex(), QueryReply(0));
        RunSeconds(1.6);
        Answer(LastIndex(), QueryReply(0));
        RunFrame();
        ASSERT_FALSE(ctrl->FlowRunning());
    }
    // Opens the coin store and answers its recovery queries with `status` until none is left.
    size_t OpenStoreAnswering(const Json& status) {
        const size_t before = http.requests().size();
        ctrl->storeBtn->Click();
        for (int i = 0; i < 100 && !http.pending().empty(); ++i) {
            for (size_t p : http.pending()) Answer(p, QueryReply(status));
            RunFrame();
        }
        return http.requests().size() - before;
    }
};

TEST_F(OrderRecordTest, AStoreThatFailsAtTheCreditCreditsNothingAndALaterQueryCreditsOnce) {
    Build();
    BuyPack(0);
    OpenPage("PO1");
    RunSeconds(2);
    prefs.FailAfterWrites(0);
    Answer(LastIndex(), QueryReply(3));
    RunFrame();
    EXPECT_EQ(TakeErrors().size(), 2u);  // the shop's and the flow's
    EXPECT_EQ(Balance(), 120);
    EXPECT_EQ(Record("PO1"), "pending");
    EXPECT_TRUE(Shown(ctrl->depositFailObj));
    EXPECT_EQ(prefs.GetString(kShopKey), "120,0,0,0,0,0,0,0");

    prefs.FailAfterWrites(-1);
    EXPECT_EQ(OpenStoreAnswering(3), 1u);
    EXPECT_EQ(Balance(), 620);
    EXPECT_EQ(Record("PO1"), "credited");
    EXPECT_EQ(prefs.GetString(kShopKey), "620,0,0,0,0,0,0,0");
    EXPECT_EQ(OpenStoreAnswering(3), 0u);  // credited: never asked about again
    EXPECT_EQ(Balance(), 620);
}

TEST_F(OrderRecordTest, AGivenUpOrderIsAskedAgainWithBackOffUpToABound) {
    Build();
    GiveUp("PO1");
    EXPECT_EQ(Record("PO1"), "pending");
    EXPECT_EQ(OpenStoreAnswering(0), 1u);  // at once, the first time
    std::vector<int64_t> queriedAt;
    // Open the store about every second of wall time; the order is asked about ever more rarely.
    for (int second = 0; second < 4000 && Record("PO1") == "pending"; ++second) {
        const int64_t at = ctrl->clock.NowMs();
        if (OpenStoreAnswering(1) > 0) queriedAt.push_back(at);
        nowMs += 1000;
    }
    EXPECT_EQ(Record("PO1"), "given_up");
    ASSERT_EQ(queriedAt.size() + 1, static_cast<size_t>(PaymentCtrl::kRecoveryAttempts));
    for (size_t i = 1; i < queriedAt.size(); ++i) {
        const int64_t wait = queriedAt[i] - queriedAt[i - 1], delay = PaymentCtrl::RecoveryDelayMs(static_cast<int>(i) + 1);
        EXPECT_GE(wait, delay) << i;
        EXPECT_LT(wait, delay + 1100) << i;
    }
    EXPECT_EQ(PaymentCtrl::RecoveryDelayMs(1), 5000);
    EXPECT_EQ(PaymentCtrl::RecoveryDelayMs(3), 20000);
    EXPECT_EQ(PaymentCtrl::RecoveryDelayMs(30), PaymentCtrl::kRecoveryMaxDelayMs);
    EXPECT_EQ(OpenStoreAnswering(3), 0u);
    EXPECT_EQ(Balance(), 120);
}

TEST_F(OrderRecordTest, AnOrderPaidAfterTheGameQuitIsCreditedOnceAtTheNextStart) {
    Build();
    BuyPack(1);
    OpenPage("PO9");
    Restart();  // the game ends with the page open
    ASSERT_EQ(http.pending().size(), 1u);  // asked about at start-up
    EXPECT_EQ(QueryMembers(Last().url)[4], (std::pair<std::string, std::string>{"order_no", "PO9"}));
    Answer(LastIndex(), QueryReply(3));
    RunFrame();
    EXPECT_EQ(Balance(), 120 + 1200);  // the order's coins, kept with it
    EXPECT_EQ(Record("PO9"), "credited");
    Restart();
    RunFrames(3);
    EXPECT_TRUE(http.pending().empty());
    EXPECT_EQ(Balance(), 120 + 1200);
}

TEST_F(OrderRecordTest, TheRecordsSurviveTheirTextForm) {
    std::vector<PaymentOrder> orders = {{"PO1", 500, OrderKind::Web, OrderState::Pending, 0, 17},
                                        {"C-2", 1200, OrderKind::Card, OrderState::GivenUp, 10, 1767225600000}};
    std::vector<PaymentOrder> back;
    std::string error;
    ASSERT_TRUE(PaymentOrderBook::FromJson(PaymentOrderBook::ToJson(orders), back, error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].orderNo, "C-2");
    EXPECT_EQ(back[1].kind, OrderKind::Card);
    EXPECT_EQ(back[1].state, OrderState::GivenUp);
    EXPECT_EQ(back[1].lastQueryMs, 1767225600000);
    for (const char* bad : {"", "{}", "[{\"order_no\":\"x\"}]", "[{\"order_no\":\"x\",\"coins\":1,\"state\":\"won\"}]"}) {
        EXPECT_FALSE(PaymentOrderBook::FromJson(bad, back, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // A damaged record is reported and read as none, never a crash.
    prefs.SetString(PaymentOrderBook::kKey, "[{");
    EXPECT_TRUE(PaymentOrderBook::Load(prefs).empty());
    EXPECT_EQ(TakeErrors().size(), 1u);
}

// A seeded schedule of a thousand purchases over a service that answers late,
// twice and out of order, with closes by every route, restarts, and store
// openings that ask about older orders meanwhile. Whatever happens, each order
// the service calls paid is credited exactly once, and nothing else is.
TEST_F(OrderRecordTest, AThousandOrdersUnderDuplicateLateAndReorderedRepliesCreditEachPaidOrderOnce) {
    backend().SetFrameSeconds(0.25);
    Build();
    std::mt19937 rng(1234);
    const auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    std::set<std::string> paid;  // the service's truth
    std::map<std::string, int> coinsOf;
    const auto answerAll = [&](bool truthful) {
        std::vector<size_t> pending = http.pending();
        std::shuffle(pending.begin(), pending.end(), rng);
        for (size_t p : pending) {
            const auto members = QueryMembers(http.requests()[p].url);
            const std::string no = members.size() > 4 ? members[4].second : "";
            const bool isPaid = paid.count(no) > 0;
            // Paid orders are sometimes still reported pending (late); unpaid ones sometimes failed.
            const int status = isPaid ? (truthful || chance(50) ? 3 : 0) : (chance(10) ? 2 : 0);
            Answer(p, QueryReply(status));
        }
    };
    for (int n = 0; n < 1000; ++n) {
        const std::string orderNo = "PO" + std::to_string(n);
        const size_t pack = rng() % 2;
        coinsOf[orderNo] = pack == 0 ? 500 : 1200;
        BuyPack(pack);
        ASSERT_TRUE(ctrl->FlowRunning()) << n;
        Answer(LastIndex(), PageReply(orderNo));
        RunFrame();
        RunFrame();
        if (chance(60)) paid.insert(orderNo);
        for (int step = 0; step < 25 && ctrl->FlowRunning(); ++step) {
            switch (rng() % 10) {
                case 0: RunSeconds(0.25 * (1 + rng() % 10)); break;
                case 1:
                    if (ctrl->currentWebView)
                        views.last().Navigate(std::string(kService) + (chance(50) ? "/return" : "/cancel"));
                    RunFrame();
                    break;
                case 2: ReleaseOver(*btnClose); break;
                case 3: ctrl->storeBtn->Click(); break;
                default: answerAll(false); RunFrame();
            }
            // Duplicate "paid" for an order already credited, by the flow's path and by the recovery's.
            if (chance(5) && paid.count(ctrl->payingOrderId)) ctrl->AfterPaySuccess(QueryReply(3));
            if (const std::string older = "PO" + std::to_string(rng() % (n + 1)); chance(5) && paid.count(older))
                ctrl->CreditOrder(older);
        }
        if (ctrl->FlowRunning() && ctrl->currentWebView) views.last().Navigate(std::string(kService) + "/return");
        for (int i = 0; i < 20 && ctrl->FlowRunning(); ++i) {
            for (size_t p : http.pending()) http.FailTransport(p, "Timeout was reached");
            RunSeconds(0.5);
        }
        ASSERT_FALSE(ctrl->FlowRunning()) << n;
        for (size_t p : http.pending()) http.FailTransport(p, "Timeout was reached");
        RunFrame();
        if (chance(5)) Restart();
    }
    // Later openings of the store, with the service now telling the truth about every order.
    for (int round = 0; round < 40; ++round) {
        ctrl->storeBtn->Click();
        for (int i = 0; i < 5000 && !http.pending().empty(); ++i) {
            answerAll(true);
            RunFrame();
        }
        nowMs += PaymentCtrl::kRecoveryMaxDelayMs;
    }
    TakeErrors();  // transport failures of the card-less flows are quiet; the shop may have complained of nothing
    int64_t expected = 120;
    for (const std::string& no : paid) expected += coinsOf[no];
    EXPECT_EQ(Balance(), expected);
    for (const PaymentOrder& o : PaymentOrderBook::Load(prefs)) {
        EXPECT_EQ(o.state == OrderState::Credited, paid.count(o.orderNo) > 0) << o.orderNo << " " << ToString(o.state);
    }
}

}  // namespace
}  // namespace payments_test
